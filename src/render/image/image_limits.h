#pragma once

#include <stdexcept>

namespace korvalen::render {

// An image that cannot be read or is too large to be printed.
class EImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest image that is printed, whether decoded or passed on as its compressed data: cairo's own limit
// on a side, and about 512 MB as a printable bitmap. The size is read from the file's header before any
// pixel is decoded.
inline constexpr unsigned kMaxImageSide = 32767;
inline constexpr unsigned long long kMaxImagePixels = 128ull * 1024 * 1024;

// Throws EImageError when a side or the pixel count is above the limits.
void CheckImageSize(unsigned width, unsigned height);

}  // namespace korvalen::render
