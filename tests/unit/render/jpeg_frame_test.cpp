// The frame header found by walking a JPEG's marker segments, which frames a PDF reader shows as the decoder
// did, and the scans the walk counts.
#include "render/image/jpeg_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/byte_string.h"

namespace korvalen::render {
namespace {

using korvalen::test::Bytes;

const std::string kStart = Bytes({0xFF, 0xD8});
// An APP0 segment of 16 bytes in all, then a Huffman table segment of 4.
const std::string kApp0 = Bytes({0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'J');
const std::string kHuffman = Bytes({0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00});

// A frame header: marker, precision, 600 high, 800 wide, `components`.
std::string Frame(int marker, int precision, int components) {
  return Bytes({0xFF, marker, 0x00, 0x11, precision, 0x02, 0x58, 0x03, 0x20, components}) + std::string(9, 0);
}

TEST(JpegFrameTest, FrameHeaderIsFoundPastOtherSegmentsAndFillBytes) {
  const std::string jpeg = kStart + kApp0 + Bytes({0xFF, 0xFF}) + kHuffman + Frame(0xC2, 8, 3);
  const std::optional<JpegFrame> frame = ReadJpegFrame(jpeg);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->process, 0xC2);
  EXPECT_EQ(frame->precision, 8u);
  EXPECT_EQ(frame->width, 800u);
  EXPECT_EQ(frame->height, 600u);
  EXPECT_EQ(frame->components, 3u);
}

TEST(JpegFrameTest, DataWithoutAReadableFrameHeaderHasNone) {
  const std::string frame = Frame(0xC0, 8, 3);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no start of image", Bytes({0x89, 'P', 'N', 'G'}) + frame},
      {"start of image alone", kStart},
      {"garbage between segments", kStart + "x" + frame},
      {"segment longer than the data", kStart + Bytes({0xFF, 0xE0, 0xFF, 0xF0}) + frame},
      {"segment length below its own two bytes", kStart + Bytes({0xFF, 0xE0, 0x00, 0x01}) + frame},
      {"length cut off", kStart + Bytes({0xFF, 0xE0, 0x00})},
      {"scan before the frame", kStart + Bytes({0xFF, 0xDA, 0x00, 0x02}) + frame},
      {"end of image before the frame", kStart + Bytes({0xFF, 0xD9}) + frame},
      {"frame header too short", kStart + Bytes({0xFF, 0xC0, 0x00, 0x05, 8, 0, 1, 0})},
      {"fill bytes to the end", kStart + Bytes({0xFF, 0xFF, 0xFF})},
  };
  for (const auto& item : cases) EXPECT_FALSE(ReadJpegFrame(item.bytes).has_value()) << item.what;
}

TEST(JpegFrameTest, OnlyEightBitHuffmanGreyOrColourFramesEmbed) {
  const struct {
    int marker, precision, components;
    bool embeds;
  } cases[] = {
      {0xC0, 8, 3, true},   {0xC1, 8, 1, true},  {0xC2, 8, 3, true},  // baseline, extended, progressive
      {0xC0, 8, 4, false},                                            // CMYK: readers differ on inversion
      {0xC0, 12, 3, false}, {0xC3, 8, 3, false},                      // 12 bits, lossless
      {0xC9, 8, 3, false},  {0xCA, 8, 3, false},                      // arithmetic coding
  };
  for (const auto& item : cases) {
    const std::optional<JpegFrame> frame =
        ReadJpegFrame(kStart + Frame(item.marker, item.precision, item.components));
    ASSERT_TRUE(frame.has_value()) << item.marker;
    EXPECT_EQ(EmbedsInPdf(*frame), item.embeds) << std::hex << item.marker << " " << item.precision;
  }
}

// A scan of one component: its header, then entropy-coded data holding a stuffed 0xFF (followed by what
// would be the start-of-scan code), a restart marker and fill bytes before the next marker.
const std::string kScan = Bytes({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00}) +
                          Bytes({0x12, 0xFF, 0x00, 0xDA, 0x34, 0xFF, 0xD3, 0x56, 0xFF, 0xFF});
const std::string kEnd = Bytes({0xFF, 0xD9});

std::string Scans(int count) {
  std::string scans;
  for (int i = 0; i < count; ++i) scans += kHuffman + kScan;
  return scans;
}

TEST(JpegScanCountTest, CountsScansAsTheDecoderReadsThem) {
  const std::string baseline = kStart + kApp0 + Frame(0xC0, 8, 1) + Scans(1) + kEnd;
  const std::string progressive = kStart + kApp0 + Frame(0xC2, 8, 1) + Scans(10) + kEnd;
  const std::string repeated = kStart + Frame(0xC2, 8, 1) + Scans(static_cast<int>(kMaxJpegScans) + 1) + kEnd;
  const std::string five_scans = kStart + Frame(0xC2, 8, 1) + Scans(5) + kHuffman;
  const struct {
    const char* what;
    std::string bytes;
    std::size_t scans;
  } cases[] = {
      {"baseline", baseline, 1},
      {"progressive", progressive, 10},
      {"one scan more than the limit", repeated, kMaxJpegScans + 1},
      {"cut in the data of the sixth scan", five_scans + kScan.substr(0, 12), 6},
      {"cut in the header of the sixth scan", five_scans + kScan.substr(0, 5), 5},
      {"cut before the first scan", progressive.substr(0, progressive.find(kScan)), 0},
      // The decoder skips stray bytes where it expects a marker, so the walk does too.
      {"stray bytes between segments",
       kStart + Frame(0xC2, 8, 1) + "xyz" + Scans(1) + Bytes({0x00, 0xFF, 0x00}) + Scans(1) + kEnd, 2},
      {"scans after the end of image", baseline + Scans(3), 1},
      {"no start of image", Scans(3), 0},
      {"empty", "", 0},
  };
  for (const auto& item : cases) EXPECT_EQ(CountJpegScans(item.bytes), item.scans) << item.what;
}

}  // namespace
}  // namespace korvalen::render
