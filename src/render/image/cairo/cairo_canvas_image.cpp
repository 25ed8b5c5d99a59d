// Images on the cairo canvas: a cairo surface made straight from the library's pixels, and for a document
// that keeps compressed images (PDF), a JPEG file or a compressed TIFF page attached as its own data.
#include <cairo.h>

#include <optional>
#include <utility>

#include "printer/cairo/cairo_canvas.h"
#include "render/image/cairo/cairo_gui_bitmap.h"
#include "render/image/cairo/cairo_tiff_pass_through.h"
#include "render/image/canvas_image.h"
#include "render/image/jpeg_frame.h"

namespace korvalen::render {
namespace {

class CairoImage : public CanvasImage {
 public:
  explicit CairoImage(TBitmap bitmap) : bitmap_(std::move(bitmap)) {}
  void Draw(printer::TPrinter& printer, const printer::TRect& rect) const override {
    printer::CairoCanvas(printer).StretchDraw(rect, bitmap_.get());
  }

 private:
  TBitmap bitmap_;
};

// A stand-in bitmap for a JPEG whose pixels are never decoded: the PDF document holds the JPEG data attached
// to it, many times smaller than the pixels and with nothing to compress again. The stand-in has a single
// pixel: cairo's PDF output takes the image's size from the JPEG data and the bitmap's size only for the
// drawing's scale, while a bitmap of the image's own size would cost a copy of all its (unused) pixels
// when it is released, since cairo keeps a snapshot of every image drawn.
TBitmap UndecodedJpegBitmap(security::PlainBytes& bytes, const TFreeBitmap& header) {
  const std::optional<JpegFrame> frame = ReadJpegFrame({bytes.data(), bytes.size()});
  if (!frame || !EmbedsInPdf(*frame) || frame->width != header.Width() || frame->height != header.Height())
    return nullptr;
  TBitmap bitmap(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto owned = std::make_unique<security::PlainBytes>(std::move(bytes));
  const auto release = [](void* data) { delete static_cast<security::PlainBytes*>(data); };
  if (cairo_surface_set_mime_data(bitmap.get(), CAIRO_MIME_TYPE_JPEG,
                                  reinterpret_cast<unsigned char*>(owned->data()), owned->size(), release,
                                  owned.get()) != CAIRO_STATUS_SUCCESS) {
    bytes = std::move(*owned);
    return nullptr;
  }
  owned.release();
  return bitmap;
}

// Hands `data` to the bitmap, which frees it when cairo is done with it.
template <typename Bytes>
bool AttachMimeData(const TBitmap& bitmap, const char* mime_type, std::unique_ptr<Bytes> data) {
  const auto release = [](void* owned) { delete static_cast<Bytes*>(owned); };
  if (cairo_surface_set_mime_data(bitmap.get(), mime_type, reinterpret_cast<unsigned char*>(data->data()),
                                  data->size(), release, data.get()) != CAIRO_STATUS_SUCCESS)
    return false;
  data.release();
  return true;
}

// A stand-in bitmap of one pixel that carries a page's compressed data, the way a JPEG file's data is
// carried: cairo's PDF output takes the image's size from the data. Null when cairo refuses the data.
TBitmap PassThroughBitmap(PassThroughPage page) {
  TBitmap bitmap(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (!page.params.empty() && !AttachMimeData(bitmap, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                              std::make_unique<std::string>(std::move(page.params))))
    return nullptr;
  if (!AttachMimeData(bitmap, page.mime_type, std::make_unique<security::PlainBytes>(std::move(page.data))))
    return nullptr;
  return bitmap;
}

class CairoCompressedPages : public CompressedPages {
 public:
  template <typename Source>
  explicit CairoCompressedPages(Source source) : pages_(source) {}

  std::optional<CompressedPage> Page(printer::TPrinter& printer, int index, bool grayscale) override {
    if (!printer::CairoCanvas(printer).KeepsCompressedImages()) return std::nullopt;
    std::optional<PassThroughPage> page = pages_.Page(index, grayscale);
    if (!page) return std::nullopt;
    CompressedPage compressed{page->width, page->height, page->xres, page->yres, nullptr};
    TBitmap bitmap = PassThroughBitmap(std::move(*page));
    if (!bitmap) return std::nullopt;
    compressed.image = std::make_unique<CairoImage>(std::move(bitmap));
    return compressed;
  }

 private:
  TiffPassThrough pages_;
};

}  // namespace

const bool kCanvasesKeepJpegData = true;

CanvasImagePtr MakeCanvasImage(const TFreeBitmap& image, int angle, bool grayscale) {
  TBitmap bitmap = MakeGuiBitmap(image, angle, grayscale);
  if (!bitmap) return nullptr;
  return std::make_unique<CairoImage>(std::move(bitmap));
}

CanvasImagePtr MakeJpegCanvasImage(printer::TPrinter& printer, security::PlainBytes& jpeg,
                                   const TFreeBitmap& header) {
  if (!printer::CairoCanvas(printer).KeepsCompressedImages()) return nullptr;
  TBitmap bitmap = UndecodedJpegBitmap(jpeg, header);
  if (!bitmap) return nullptr;
  return std::make_unique<CairoImage>(std::move(bitmap));
}

std::unique_ptr<CompressedPages> OpenCompressedPages(const std::filesystem::path& path) {
  return std::make_unique<CairoCompressedPages>(path);
}

std::unique_ptr<CompressedPages> OpenCompressedPages(std::span<const char> bytes) {
  return std::make_unique<CairoCompressedPages>(bytes);
}

}  // namespace korvalen::render
