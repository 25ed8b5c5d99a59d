#pragma once

#include <cstddef>
#include <cstdint>

#include "render/image/free_image_entry_points.h"
#include "render/image/free_image_ptr.h"

namespace korvalen::render {

// An image of the library brought into the form a canvas draws: 8-bit channels, in grey when asked, turned
// by `angle` degrees counter-clockwise, with a palette only where it holds no transparency. Images of 16 bits
// a channel go to 8 bits with their alpha; one channel of 16 bits or more, integer or floating, is scaled
// linearly to 8-bit grey. The caller's image is never changed; each conversion is held here until the
// pixels are copied.
class PrintableImage {
 public:
  PrintableImage(const FreeImageEntryPoints& api, FIBITMAP* image);

  // False when the library cannot convert the image.
  bool Prepare(int angle, bool grayscale);

  unsigned Width() const;
  unsigned Height() const;
  // Whether the pixels carry transparency, which shows the paper.
  bool HasAlpha() const;
  // The rows from the top, each `Width()` pixels of 0xAARRGGBB premultiplied by alpha (0xFF where there is
  // none), `stride` bytes apart.
  void CopyRows(std::byte* target, std::ptrdiff_t stride) const;

 private:
  bool Replace(FIBITMAP* converted);
  bool ToEightBitChannels();
  bool CopiesDirectly() const;

  const FreeImageEntryPoints& api_;
  FIBITMAP* image_;
  FreeImagePtr converted_;
};

}  // namespace korvalen::render
