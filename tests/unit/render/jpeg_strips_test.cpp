// Joining the JPEG strips of a TIFF page into one file: the layout of the joined file, and the strips that
// cannot be joined without coding them again. The strips are built segment by segment; only their layout
// matters here (the print tests decode joined pages).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/image/cairo/cairo_jpeg_strips.h"
#include "support/byte_string.h"

namespace korvalen::render {
namespace {

using korvalen::test::Bytes;

// The defaults give a baseline colour strip that joins with others like it; a test changes single
// fields to make a strip differ.
struct StripLayout {
  unsigned width = 40;
  unsigned rows = 16;
  int frame_marker = 0xC0;
  int precision = 8;
  // The high four bits are the horizontal factor and the low four the vertical one: 0x22 is 2 x 2,
  // which makes a coding unit 16 x 16 pixels.
  int sampling = 0x22;  // of the first component; the others are 1 x 1
  int components = 3;
  int scan_components = 0;  // 0: all of them
  int table_byte = 1;       // a byte of the quantisation table
  std::string extra_header;
  // 0xFF followed by 0x00 is a data byte, not a marker, so the joiner has to carry the pair over
  // unchanged.
  std::string coded = Bytes({0x12, 0xFF, 0x00, 0x34});
};

// Writes start of image, quantisation table, frame header, any extra segment, scan header, coded
// data and end of image, in that order. The table holds a single value, so the result can be
// walked by its segments but not decoded.
std::string Strip(const StripLayout& s) {
  std::string strip = Bytes({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, s.table_byte});
  // Eight fixed bytes, counting the two of the length itself, and three for each component: 17 for
  // colour, 11 for grey.
  const int length = 8 + 3 * s.components;
  strip += Bytes({0xFF, s.frame_marker, 0, length, s.precision, int(s.rows >> 8), int(s.rows & 0xFF),
                  int(s.width >> 8), int(s.width & 0xFF), s.components});
  for (int c = 0; c < s.components; ++c) strip += Bytes({c + 1, c == 0 ? s.sampling : 0x11, 0});
  strip += s.extra_header;
  const int scanned = s.scan_components != 0 ? s.scan_components : s.components;
  strip += Bytes({0xFF, 0xDA, 0, 6 + 2 * scanned, scanned});
  for (int c = 0; c < scanned; ++c) strip += Bytes({c + 1, 0});
  strip += Bytes({0, 63, 0});
  return strip + s.coded + Bytes({0xFF, 0xD9});
}

// The views point into the caller's strings, which must stay alive until the join returns. The
// default width matches that of StripLayout.
std::optional<security::PlainBytes> Join(const std::vector<std::string>& strips, unsigned height,
                                         unsigned rows_per_strip, unsigned width = 40) {
  std::vector<std::string_view> views(strips.begin(), strips.end());
  return JoinJpegStrips(views, width, height, rows_per_strip);
}

TEST(JpegStripsTest, StripsJoinWithARestartIntervalOfOneStrip) {
  // Only the last strip may be shorter: 16 + 16 + 5 rows make the height of 37.
  StripLayout last;
  last.rows = 5;
  last.coded = Bytes({0x56});
  const std::vector<std::string> strips = {Strip({}), Strip({}), Strip(last)};
  const std::optional<security::PlainBytes> joined = Join(strips, 37, 16);
  ASSERT_TRUE(joined);
  // 40 pixels are 3 coding units of 16 across, 16 rows one row of them: 3 units a strip.
  const std::string headers = Bytes({0xFF, 0xDB, 0x00, 0x04, 0x00, 1, 0xFF, 0xC0, 0, 17, 8,    0, 37,
                                     0,    40,   3,    1,    0x22, 0, 2,    0x11, 0, 3,  0x11, 0});
  const std::string scan = Bytes({0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
  const std::string coded = Bytes({0x12, 0xFF, 0x00, 0x34});
  // The tables and headers appear once, with the frame height changed from 16 to 37 and the
  // restart interval put before the scan header. Markers stand between strips only: RST0 after the
  // first, RST1 after the second, and the end of image after the last.
  const std::string expected = Bytes({0xFF, 0xD8}) + headers + Bytes({0xFF, 0xDD, 0, 4, 0, 3}) + scan +
                               coded + Bytes({0xFF, 0xD0}) + coded + Bytes({0xFF, 0xD1, 0x56, 0xFF, 0xD9});
  EXPECT_EQ(std::string(joined->begin(), joined->end()), expected);

  // Grey: a unit is 8 x 8 whatever the sampling factors say; restart markers count round after RST7.
  StripLayout grey;
  // The sampling byte stays 0x22, yet 40 pixels must count as 5 units of 8, not 3 of 16, and 8
  // rows as a full row of units.
  grey.components = 1;
  grey.rows = 8;
  std::vector<std::string> grey_strips(10, Strip(grey));
  const std::optional<security::PlainBytes> grey_joined = Join(grey_strips, 80, 8);
  ASSERT_TRUE(grey_joined);
  const std::string text(grey_joined->begin(), grey_joined->end());
  EXPECT_NE(text.find(Bytes({0xFF, 0xDD, 0, 4, 0, 5})), std::string::npos);
  // Ten strips need nine markers; the eighth is RST7, followed by the first coded byte of the
  // ninth strip.
  EXPECT_NE(text.find(Bytes({0xFF, 0xD7, 0x12})), std::string::npos);
  EXPECT_NE(text.find(Bytes({0x34, 0xFF, 0xD0, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD1})), std::string::npos);
}

TEST(JpegStripsTest, StripsThatWouldNeedCodingAgainAreNotJoined) {
  // Builds a strip from the default layout after one change, so that a case differs from a
  // joinable strip in just what its name says.
  auto with = [](auto change) {
    StripLayout layout;
    change(layout);
    return Strip(layout);
  };
  const std::string plain = Strip({});
  const struct {
    const char* name;
    std::vector<std::string> strips;
    // Most cases use 32 and 16, which fit two default strips, so that the sizes are not what gets
    // them refused. With a height of 30 the second strip should have 14 rows but has 16. A width
    // of 48 takes 3 units just like 40, so the widths themselves have to be compared. The strip
    // cut to 12 bytes ends right after its frame header's length of 17.
    unsigned height, rows_per_strip;
  } cases[] = {
      {"another quantisation table", {plain, with([](StripLayout& s) { s.table_byte = 2; })}, 32, 16},
      {"a restart interval of its own",
       {with([](StripLayout& s) {
          s.extra_header = Bytes({0xFF, 0xDD, 0, 4, 0, 1});
        }),
        plain},
       32,
       16},
      {"restart markers in the coded data",
       {plain, with([](StripLayout& s) {
          s.coded = Bytes({0x12, 0xFF, 0xD0, 0x34});
        })},
       32,
       16},
      {"a second scan",
       {plain, with([](StripLayout& s) {
          s.coded += Bytes({0xFF, 0xDA, 0, 2});
        })},
       32,
       16},
      {"a progressive frame",
       {with([](StripLayout& s) { s.frame_marker = 0xC2; }),
        with([](StripLayout& s) { s.frame_marker = 0xC2; })},
       32,
       16},
      {"12-bit samples",
       {with([](StripLayout& s) { s.precision = 12; }), with([](StripLayout& s) { s.precision = 12; })},
       32,
       16},
      {"strips that end inside a row of coding units",
       {with([](StripLayout& s) { s.rows = 8; }), with([](StripLayout& s) { s.rows = 8; })},
       16,
       8},
      {"a strip of another height", {plain, plain}, 30, 16},
      {"more strips than the picture has", {plain, plain, plain}, 32, 16},
      {"a strip of another width", {plain, with([](StripLayout& s) { s.width = 48; })}, 32, 16},
      {"scans of only some components",
       {with([](StripLayout& s) { s.scan_components = 1; }),
        with([](StripLayout& s) { s.scan_components = 1; })},
       32,
       16},
      {"no end of image", {plain, plain.substr(0, plain.size() - 2)}, 32, 16},
      {"a segment running past the end", {plain, plain.substr(0, 12)}, 32, 16},
  };
  for (const auto& c : cases) EXPECT_FALSE(Join(c.strips, c.height, c.rows_per_strip)) << c.name;
  // Without this check a joiner that refused everything would pass all the cases above.
  EXPECT_TRUE(Join({plain, plain}, 32, 16)) << "the strips the cases change";
}

}  // namespace
}  // namespace korvalen::render
