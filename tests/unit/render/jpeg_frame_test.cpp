// The frame header found by walking a JPEG's marker segments, and which frames a PDF reader shows as the
// decoder did.
#include "render/jpeg_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalen::render {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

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

}  // namespace
}  // namespace korvalen::render
