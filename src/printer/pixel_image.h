#pragma once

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

}  // namespace korvalen::printer
