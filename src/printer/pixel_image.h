#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvalen::printer {

// Pixels that a canvas stretches onto the page: rows from the top, each `width` pixels of 0xAARRGGBB with
// the colour premultiplied by its alpha (blue, green, red, alpha in memory order on this byte order, as
// both cairo's image surfaces and GDI's 32-bit bitmaps hold them).
struct TPixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// An image with a size and exactly the pixels that size holds; a canvas draws nothing of any other.
inline bool IsWhole(const TPixelImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

}  // namespace korvalen::printer
