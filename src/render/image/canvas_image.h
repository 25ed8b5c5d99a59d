#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "printer/printer.h"
#include "render/image/free_object.h"
#include "security/plain_bytes.h"

namespace korvalen::render {

// An image made ready for the printer's canvas, in the form the platform's canvas draws fastest: a cairo
// surface on Linux, the pixels that GDI stretches on Windows.
class CanvasImage {
 public:
  virtual ~CanvasImage() = default;
  // Onto the page being printed, stretched over `rect`.
  virtual void Draw(printer::TPrinter& printer, const printer::TRect& rect) const = 0;
};
using CanvasImagePtr = std::unique_ptr<CanvasImage>;

// Whether a canvas of this system can ever take a JPEG as it is, without decoding it. Where none can, no
// JPEG is read ahead for it.
extern const bool kCanvasesKeepJpegData;

// The pixels of `image` made printable (printable_image.h), turned by `angle` degrees counter-clockwise and
// in grey when asked. Null when the library cannot convert the image; EImageError above the size limits.
CanvasImagePtr MakeCanvasImage(const TFreeBitmap& image, int angle, bool grayscale);

// A JPEG's own data standing for the image that `header` holds the size of, which the printer's document
// keeps as it is; only once the document has begun. Null, with `jpeg` left as it was, when the document
// does not keep such data or the data does not match the header.
CanvasImagePtr MakeJpegCanvasImage(printer::TPrinter& printer, security::PlainBytes& jpeg,
                                   const TFreeBitmap& header);

// A page of a multi-page file in its own compressed form, ready for the canvas, with what places it.
struct CompressedPage {
  unsigned width = 0;
  unsigned height = 0;
  double xres = 0;  // dots per inch, as the image library gives them
  double yres = 0;
  CanvasImagePtr image;
};

// The pages of a TIFF file that the printer's document can take compressed as they are, without decoding
// (image/cairo/cairo_tiff_pass_through.h); every other page is decoded and drawn.
class CompressedPages {
 public:
  virtual ~CompressedPages() = default;
  // Page `index` (from 0), when the printer's document takes it as it is; nothing otherwise.
  virtual std::optional<CompressedPage> Page(printer::TPrinter& printer, int index, bool grayscale) = 0;
};

// Null where no canvas of this system takes compressed pages. `bytes` must outlive the result.
std::unique_ptr<CompressedPages> OpenCompressedPages(const std::filesystem::path& path);
std::unique_ptr<CompressedPages> OpenCompressedPages(std::span<const char> bytes);

}  // namespace korvalen::render
