// Images on a canvas that stretches plain pixels (GDI's StretchDIBits): the library's pixels copied once
// into the canvas's form, top row first. JPEG files and compressed TIFF pages are always decoded.
#include <cstddef>
#include <utility>

#include "printer/pixel_image.h"
#include "printer/printer_canvas.h"
#include "render/image/canvas_image.h"
#include "render/image/printable_image.h"

namespace korvalen::render {
namespace {

class PixelImage : public CanvasImage {
 public:
  explicit PixelImage(printer::TPixelImage pixels) : pixels_(std::move(pixels)) {}
  void Draw(printer::TPrinter& printer, const printer::TRect& rect) const override {
    printer.Canvas().StretchDraw(rect, pixels_);
  }

 private:
  printer::TPixelImage pixels_;
};

}  // namespace

const bool kCanvasesKeepJpegData = false;

CanvasImagePtr MakeCanvasImage(const TFreeBitmap& image, int angle, bool grayscale) {
  if (!image.IsValid()) return nullptr;
  PrintableImage printable(image.Api(), image.Handle());
  if (!printable.Prepare(angle, grayscale)) return nullptr;
  CheckImageSize(printable.Width(), printable.Height());
  printer::TPixelImage pixels;
  pixels.width = static_cast<int>(printable.Width());
  pixels.height = static_cast<int>(printable.Height());
  pixels.pixels.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
  printable.CopyRows(reinterpret_cast<std::byte*>(pixels.pixels.data()),
                     static_cast<std::ptrdiff_t>(pixels.width) * 4);
  return std::make_unique<PixelImage>(std::move(pixels));
}

CanvasImagePtr MakeJpegCanvasImage(printer::TPrinter&, security::PlainBytes&, const TFreeBitmap&) {
  return nullptr;
}

std::unique_ptr<CompressedPages> OpenCompressedPages(const std::filesystem::path&) {
  return nullptr;
}

std::unique_ptr<CompressedPages> OpenCompressedPages(std::span<const char>) {
  return nullptr;
}

}  // namespace korvalen::render
