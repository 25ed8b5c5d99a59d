#include "render/image/gui_bitmap.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "render/image/free_image_ptr.h"

namespace korvalen::render {
namespace {

// The image at the current step: the caller's until the first conversion, then the last conversion's
// result, released when the next step replaces it.
class Working {
 public:
  Working(const FreeImageEntryPoints& api, FIBITMAP* borrowed)
      : image_(borrowed), converted_(OwnImage(api, nullptr)) {}

  FIBITMAP* get() const { return image_; }
  // Takes the result of a conversion; false when there is none.
  bool Replace(FIBITMAP* converted) {
    if (converted == nullptr) return false;
    converted_.reset(converted);
    image_ = converted;
    return true;
  }

 private:
  FIBITMAP* image_;
  FreeImagePtr converted_;
};

uint8_t Premultiplied(uint8_t channel, uint8_t alpha) {
  return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

// Rows of the library run bottom-up; cairo's run top-down. Both keep blue, green, red in memory order on
// this byte order.
void CopyRows(const FreeImageEntryPoints& api, FIBITMAP* image, cairo_surface_t* surface, bool alpha) {
  const int width = static_cast<int>(api.FreeImage_GetWidth(image));
  const int height = static_cast<int>(api.FreeImage_GetHeight(image));
  const unsigned bpp = api.FreeImage_GetBPP(image);
  const RGBQUAD* palette = api.FreeImage_GetPalette(image);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const BYTE* source = api.FreeImage_GetScanLine(image, height - 1 - y);
    auto* target = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      uint8_t blue = 0, green = 0, red = 0, opacity = 0xFF;
      if (bpp == 8) {
        const RGBQUAD& entry = palette[source[x]];
        blue = entry.rgbBlue, green = entry.rgbGreen, red = entry.rgbRed;
      } else {
        const BYTE* pixel = source + static_cast<ptrdiff_t>(x) * (bpp / 8);
        blue = pixel[FI_RGBA_BLUE], green = pixel[FI_RGBA_GREEN], red = pixel[FI_RGBA_RED];
        if (alpha) {
          opacity = pixel[FI_RGBA_ALPHA];
          blue = Premultiplied(blue, opacity), green = Premultiplied(green, opacity);
          red = Premultiplied(red, opacity);
        }
      }
      target[x] = uint32_t{opacity} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    }
  }
}

// Whether the pixels can be copied as they are: 8-bit colour of 24 or 32 bits, or an 8-bit palette
// without transparency.
bool CopiesDirectly(const FreeImageEntryPoints& api, FIBITMAP* image) {
  if (api.FreeImage_GetImageType(image) != FIT_BITMAP) return false;
  const unsigned bpp = api.FreeImage_GetBPP(image);
  if (bpp == 24 || bpp == 32) return true;
  return bpp == 8 && api.FreeImage_GetPalette(image) != nullptr && !api.FreeImage_IsTransparent(image);
}

// Colour of 16 bits a channel goes to 8 bits (alpha kept); one channel of 16 bits or more, integer or
// floating, is scaled linearly to 8-bit grey.
bool ToEightBitChannels(const FreeImageEntryPoints& api, Working& work) {
  switch (api.FreeImage_GetImageType(work.get())) {
    case FIT_BITMAP:
      return true;
    case FIT_RGB16:
    case FIT_RGBA16:
      return work.Replace(api.FreeImage_ConvertTo32Bits(work.get()));
    default:
      return work.Replace(api.FreeImage_ConvertToStandardType(work.get(), TRUE));
  }
}

}  // namespace

TBitmap MakeGuiBitmap(const FreeImageEntryPoints& api, FIBITMAP* image, int angle, bool grayscale) {
  Working work(api, image);
  if (!ToEightBitChannels(api, work)) return nullptr;
  if (grayscale && !work.Replace(api.FreeImage_ConvertToGreyscale(work.get()))) return nullptr;
  if (angle % 360 != 0 && !work.Replace(api.FreeImage_Rotate(work.get(), angle, nullptr))) return nullptr;
  if (!CopiesDirectly(api, work.get()) && !work.Replace(api.FreeImage_ConvertTo32Bits(work.get()))) {
    return nullptr;
  }

  const unsigned width = api.FreeImage_GetWidth(work.get());
  const unsigned height = api.FreeImage_GetHeight(work.get());
  CheckImageSize(width, height);
  const bool alpha = api.FreeImage_GetBPP(work.get()) == 32 && api.FreeImage_IsTransparent(work.get());
  TBitmap surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  CopyRows(api, work.get(), surface.get(), alpha);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

TBitmap MakeGuiBitmap(const TFreeBitmap& image, int angle, bool grayscale) {
  if (!image.IsValid()) return nullptr;
  return MakeGuiBitmap(image.Api(), image.Handle(), angle, grayscale);
}

}  // namespace korvalen::render
