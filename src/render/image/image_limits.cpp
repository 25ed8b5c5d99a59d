/*
 * Stops an image too large to print by throwing an error that names its size and both limits.
 */
#include "render/image/image_limits.h"

#include <string>

namespace korvalen::render {

void CheckImageSize(unsigned width, unsigned height) {
  const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
  // Both sides can pass while the product fails: 32767 x 32767 exceeds 134,217,728 pixels.
  if (width > kMaxImageSide || height > kMaxImageSide || pixels > kMaxImagePixels) {
    throw EImageError("The image is too large to print: " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels (at most " + std::to_string(kMaxImageSide) +
                      " on a side and " + std::to_string(kMaxImagePixels / (1024 * 1024)) + " megapixels).");
  }
}

}  // namespace korvalen::render
