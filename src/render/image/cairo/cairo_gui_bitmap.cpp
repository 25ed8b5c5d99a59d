/*
 * Turns a library image into a cairo surface by preparing it for print and copying its rows
 * straight into the surface's memory.
 */
#include "render/image/cairo/cairo_gui_bitmap.h"

#include <cstddef>

#include "render/image/printable_image.h"

namespace korvalen::render {

TBitmap MakeGuiBitmap(const FreeImageEntryPoints& api, FIBITMAP* image, int angle, bool grayscale) {
  PrintableImage printable(api, image);
  if (!printable.Prepare(angle, grayscale)) return nullptr;
  // Width and height are read after Prepare, since a quarter turn swaps them.
  const unsigned width = printable.Width();
  const unsigned height = printable.Height();
  CheckImageSize(width, height);
  TBitmap surface(cairo_image_surface_create(printable.HasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Cairo requires a flush before its pixels are written directly and a dirty mark afterwards;
  // without the mark it may go on using what it cached earlier.
  cairo_surface_flush(surface.get());
  printable.CopyRows(reinterpret_cast<std::byte*>(cairo_image_surface_get_data(surface.get())),
                     cairo_image_surface_get_stride(surface.get()));
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

TBitmap MakeGuiBitmap(const TFreeBitmap& image, int angle, bool grayscale) {
  if (!image.IsValid()) return nullptr;
  return MakeGuiBitmap(image.Api(), image.Handle(), angle, grayscale);
}

}  // namespace korvalen::render
