#include "render/image/gif_frame_sizes.h"

#include <algorithm>
#include <cstddef>

namespace korvalen::render {
namespace {

constexpr size_t kScreenDescriptorEnd = 13;  // "GIF89a", width, height, flags, background, aspect
constexpr unsigned char kImageSeparator = 0x2C;
constexpr unsigned char kExtensionIntroducer = 0x21;

unsigned Byte(std::string_view data, size_t at) {
  return static_cast<unsigned char>(data[at]);
}

unsigned Le16(std::string_view data, size_t at) {
  return Byte(data, at) | Byte(data, at + 1) << 8;
}

size_t ColourTableSize(unsigned flags) {
  return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0;
}

// Skips data sub-blocks (a length byte, then that many bytes) up to the empty one; the data's size when
// they run past it.
size_t SkipSubBlocks(std::string_view data, size_t at) {
  while (at < data.size()) {
    const size_t length = Byte(data, at);
    at += 1 + length;
    if (length == 0) return at;
  }
  return data.size();
}

void Widen(GifSize& size, unsigned width, unsigned height) {
  size.width = std::max(size.width, width);
  size.height = std::max(size.height, height);
}

}  // namespace

GifSize LargestGifFrame(std::string_view gif) {
  GifSize size;
  if (gif.size() < kScreenDescriptorEnd) return size;
  Widen(size, Le16(gif, 6), Le16(gif, 8));
  size_t at = kScreenDescriptorEnd + ColourTableSize(Byte(gif, 10));
  while (at < gif.size()) {
    const unsigned block = Byte(gif, at);
    if (block == kExtensionIntroducer) {
      at = SkipSubBlocks(gif, at + 2);
    } else if (block == kImageSeparator) {
      if (at + 10 > gif.size()) break;
      Widen(size, Le16(gif, at + 5), Le16(gif, at + 7));
      // Descriptor, local colour table, LZW code size, then the image data's sub-blocks.
      at = SkipSubBlocks(gif, at + 10 + ColourTableSize(Byte(gif, at + 9)) + 1);
    } else {
      break;  // the trailer, or anything the image library will not read either
    }
  }
  return size;
}

}  // namespace korvalen::render
