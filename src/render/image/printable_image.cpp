/*
 * Turns an image of the FreeImage library into pixel rows for a canvas. Prepare has to succeed
 * before CopyRows is called: it runs up to four conversions, each result taking the place of the
 * one before, until the pixels have a layout that CopyRows can read. The image given to the
 * constructor is only borrowed and must stay alive while it is still the current one.
 */
#include "render/image/printable_image.h"

namespace korvalen::render {
namespace {

// Adding 127 before the division rounds to the nearest value: 200 at alpha 127 gives 25527 / 255 =
// 100, where plain truncation would give 99.
uint8_t Premultiplied(uint8_t channel, uint8_t alpha) {
  return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace

// The owning pointer starts out empty, so the caller's image is not freed here.
PrintableImage::PrintableImage(const FreeImageEntryPoints& api, FIBITMAP* image)
    : api_(api), image_(image), converted_(OwnImage(api, nullptr)) {}

bool PrintableImage::Prepare(int angle, bool grayscale) {
  if (image_ == nullptr || !ToEightBitChannels()) return false;
  if (grayscale && !Replace(api_.FreeImage_ConvertToGreyscale(image_))) return false;
  if (angle % 360 != 0 && !Replace(api_.FreeImage_Rotate(image_, angle, nullptr))) return false;
  // Checked last, since the earlier steps decide the final layout. A 1-bit image that is neither
  // greyed nor turned passes them all unchanged and becomes 32 bits here.
  return CopiesDirectly() || Replace(api_.FreeImage_ConvertTo32Bits(image_));
}

unsigned PrintableImage::Width() const {
  return api_.FreeImage_GetWidth(image_);
}

unsigned PrintableImage::Height() const {
  return api_.FreeImage_GetHeight(image_);
}

bool PrintableImage::HasAlpha() const {
  return api_.FreeImage_GetBPP(image_) == 32 && api_.FreeImage_IsTransparent(image_);
}

// Rows of the library run bottom-up. Both it and the canvases keep blue, green, red in memory order on this
// byte order.
void PrintableImage::CopyRows(std::byte* target, std::ptrdiff_t stride) const {
  const unsigned width = Width();
  const unsigned height = Height();
  const unsigned bpp = api_.FreeImage_GetBPP(image_);
  const bool alpha = HasAlpha();
  const RGBQUAD* palette = api_.FreeImage_GetPalette(image_);
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* source = api_.FreeImage_GetScanLine(image_, static_cast<int>(height - 1 - y));
    // Pixels are written as whole 32-bit values, so the target address and the stride must both be
    // multiples of four.
    auto* row = reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride);
    for (unsigned x = 0; x < width; ++x) {
      uint8_t blue = 0, green = 0, red = 0, opacity = 0xFF;
      // CopiesDirectly lets 8-bit images through only with a palette and without transparency, so
      // the palette can be read unchecked and the opacity stays 0xFF.
      if (bpp == 8) {
        const RGBQUAD& entry = palette[source[x]];
        blue = entry.rgbBlue, green = entry.rgbGreen, red = entry.rgbRed;
      } else {
        const BYTE* pixel = source + static_cast<std::ptrdiff_t>(x) * (bpp / 8);
        blue = pixel[FI_RGBA_BLUE], green = pixel[FI_RGBA_GREEN], red = pixel[FI_RGBA_RED];
        if (alpha) {
          opacity = pixel[FI_RGBA_ALPHA];
          blue = Premultiplied(blue, opacity), green = Premultiplied(green, opacity);
          red = Premultiplied(red, opacity);
        }
      }
      row[x] = uint32_t{opacity} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    }
  }
}

bool PrintableImage::Replace(FIBITMAP* converted) {
  if (converted == nullptr) return false;
  // The new image has already been made from the old one, so the previous result can be freed now.
  // On null, the current image stays in place.
  converted_.reset(converted);
  image_ = converted;
  return true;
}

bool PrintableImage::ToEightBitChannels() {
  switch (api_.FreeImage_GetImageType(image_)) {
    case FIT_BITMAP:
      // This type also covers images of fewer than 8 bits a pixel, which the last step of Prepare
      // widens.
      return true;
    case FIT_RGB16:
    case FIT_RGBA16:
      return Replace(api_.FreeImage_ConvertTo32Bits(image_));
    default:
      return Replace(api_.FreeImage_ConvertToStandardType(image_, TRUE));
  }
}

// 8-bit colour of 24 or 32 bits, or an 8-bit palette without transparency.
bool PrintableImage::CopiesDirectly() const {
  if (api_.FreeImage_GetImageType(image_) != FIT_BITMAP) return false;
  const unsigned bpp = api_.FreeImage_GetBPP(image_);
  if (bpp == 24 || bpp == 32) return true;
  // A transparent palette image has to go to 32 bits, because CopyRows takes no opacity from
  // palette entries.
  return bpp == 8 && api_.FreeImage_GetPalette(image_) != nullptr && !api_.FreeImage_IsTransparent(image_);
}

}  // namespace korvalen::render
