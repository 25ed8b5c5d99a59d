// Which JPEG files are whole enough to be handed on as they are: the tables, frame, scans and end a decoder
// needs, judged from the marker segments.
#include <gtest/gtest.h>

#include <string>

#include "render/image/cairo/cairo_jpeg_structure.h"
#include "support/byte_string.h"

namespace korvalen::render {
namespace {

using korvalen::test::Bytes;

const std::string kStart = Bytes({0xFF, 0xD8});
const std::string kEnd = Bytes({0xFF, 0xD9});

// A quantisation table of 8-bit values in `slot`.
std::string Quantisation(int slot) {
  return Bytes({0xFF, 0xDB, 0x00, 0x43, slot}) + std::string(64, '\x01');
}

// A Huffman table of one code: class 0 for DC, 1 for AC.
std::string Huffman(int table_class, int slot) {
  return Bytes({0xFF, 0xC4, 0x00, 0x14, table_class << 4 | slot, 0x01}) + std::string(15, '\0') +
         Bytes({0x00});
}
const std::string kTables = Quantisation(0) + Huffman(0, 0) + Huffman(1, 0);

// A frame 16 x 16 of 8-bit samples; each component is its id, sampling 1 x 1, with quantisation `slot`.
std::string Frame(int marker, int components, int slot = 0, int precision = 8, int height = 16) {
  std::string frame = Bytes({0xFF, marker, 0x00, 8 + 3 * components, precision, height >> 8, height & 0xFF,
                             0x00, 0x10, components});
  for (int c = 1; c <= components; ++c) frame += Bytes({c, 0x11, slot});
  return frame;
}

// A scan of `components` (ids from 1) with tables 0, coefficients `first` to `last`, then coded data.
std::string Scan(int components, int first = 0, int last = 63, int approximation = 0,
                 const std::string& coded = Bytes({0x12, 0xFF, 0x00, 0x34})) {
  std::string scan = Bytes({0xFF, 0xDA, 0x00, 6 + 2 * components, components});
  for (int c = 1; c <= components; ++c) scan += Bytes({c, 0x00});
  return scan + Bytes({first, last, approximation}) + coded;
}

// A sequential scan of the one component `id`.
std::string ScanOf(int id) {
  return Bytes({0xFF, 0xDA, 0x00, 0x08, 0x01, id, 0x00, 0, 63, 0, 0x12});
}

TEST(JpegStructureTest, WholeFilesPass) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"baseline grey", kStart + kTables + Frame(0xC0, 1) + Scan(1) + kEnd},
      {"colour, interleaved", kStart + kTables + Frame(0xC0, 3) + Scan(3) + kEnd},
      {"colour, one scan a component",
       kStart + kTables + Frame(0xC1, 3) + ScanOf(1) + ScanOf(2) + ScanOf(3) + kEnd},
      {"tables after the frame, fill bytes and other segments",
       kStart + Bytes({0xFF, 0xE0, 0x00, 0x04, 'J', 'F'}) + Frame(0xC0, 1) + Bytes({0xFF}) + kTables +
           Bytes({0xFF, 0xFE, 0x00, 0x03, 'c'}) + Scan(1) + kEnd},
      {"restart interval and markers in the coded data",
       kStart + kTables + Bytes({0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01}) + Frame(0xC0, 1) +
           Scan(1, 0, 63, 0, Bytes({0x12, 0xFF, 0xD0, 0x34, 0xFF, 0xD1, 0x56})) + kEnd},
      // The DC scan needs no AC table, the refinement of the DC coefficients none at all.
      {"progressive", kStart + Quantisation(0) + Huffman(0, 0) + Frame(0xC2, 1) + Scan(1, 0, 0, 0x01) +
                          Scan(1, 0, 0, 0x10) + Huffman(1, 0) + Scan(1, 1, 63) + kEnd},
  };
  for (const auto& item : cases) EXPECT_TRUE(HasWholeJpegStructure(item.bytes)) << item.what;
}

TEST(JpegStructureTest, FilesADecoderCannotTakeWholeAreRefused) {
  const std::string frame = Frame(0xC0, 1);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no start of image", kTables + frame + Scan(1) + kEnd},
      {"no quantisation table", kStart + Huffman(0, 0) + Huffman(1, 0) + frame + Scan(1) + kEnd},
      {"no Huffman tables", kStart + Quantisation(0) + frame + Scan(1) + kEnd},
      {"no AC table", kStart + Quantisation(0) + Huffman(0, 0) + frame + Scan(1) + kEnd},
      {"tables only after the scan", kStart + frame + Scan(1) + kTables + kEnd},
      {"the component's quantisation table not defined",
       kStart + kTables + Frame(0xC0, 1, 1) + Scan(1) + kEnd},
      {"a frame header followed by zeros", kStart + kTables + frame + std::string(200, '\0') + kEnd},
      {"a scan without coded data", kStart + kTables + frame + Scan(1, 0, 63, 0, "") + kEnd},
      {"no end of image", kStart + kTables + frame + Scan(1)},
      {"no scan", kStart + kTables + frame + kEnd},
      {"no frame", kStart + kTables + Scan(1) + kEnd},
      {"a scan of a component the frame lacks", kStart + kTables + frame + Scan(2) + kEnd},
      {"a component never scanned", kStart + kTables + Frame(0xC0, 3) + Scan(2) + kEnd},
      {"a sequential scan of part of the coefficients", kStart + kTables + frame + Scan(1, 0, 5) + kEnd},
      {"a progressive AC scan of two components",
       kStart + kTables + Frame(0xC2, 2) + Scan(2, 0, 0) + Scan(2, 1, 63) + kEnd},
      {"12-bit samples", kStart + kTables + Frame(0xC1, 1, 0, 12) + Scan(1) + kEnd},
      {"height left to a later line count", kStart + kTables + Frame(0xC0, 1, 0, 8, 0) + Scan(1) + kEnd},
      {"lossless", kStart + kTables + Frame(0xC3, 1) + Scan(1) + kEnd},
      {"arithmetic coding", kStart + kTables + Frame(0xC9, 1) + Scan(1) + kEnd},
      {"two frames", kStart + kTables + frame + frame + Scan(1) + kEnd},
      {"a quantisation segment shorter than its table", kStart + Bytes({0xFF, 0xDB, 0x00, 0x23, 0x00}) +
                                                            std::string(32, '\x01') + kTables + frame +
                                                            Scan(1) + kEnd},
      {"a segment longer than the data", kStart + kTables + Bytes({0xFF, 0xE1, 0x7F, 0xFF}) + frame},
      {"stray bytes between segments", kStart + kTables + "xy" + frame + Scan(1) + kEnd},
  };
  for (const auto& item : cases) EXPECT_FALSE(HasWholeJpegStructure(item.bytes)) << item.what;
}

}  // namespace
}  // namespace korvalen::render
