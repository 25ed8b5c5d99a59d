#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <string_view>

#include "printer/cairo/cairo_handles.h"
#include "printer/printer_canvas.h"

namespace korvalen::printer {

// The canvas on cairo and pango. The backend attaches the job's cairo context together with the scale and
// offset that make one unit a device pixel from the printable corner.
class TCairoCanvas : public TPrinterCanvas {
 public:
  explicit TCairoCanvas(TPrinter* printer);
  ~TCairoCanvas() override;

  // Hands the canvas the context of the current job: one device pixel is 1/xdpi by 1/ydpi of an inch of the
  // context's user space (points for a PDF surface), and (origin_x, origin_y) is the printable area's corner
  // in device pixels of the sheet. Not owned; Detach before the context goes. A null context is a sheet whose
  // context the printer makes when something is first drawn on it (TPrinter::ProvideCanvasContext).
  void Attach(cairo_t* context, double xdpi, double ydpi, double origin_x, double origin_y);
  void Detach();
  void ResetState() override;
  // The device context for the PDF engine: the attached cairo context, made first when the printer makes it
  // on demand; null outside a job.
  cairo_t* Handle();

  int TextWidth(std::string_view text) override;
  int TextWidthUpTo(std::string_view text, int limit) override;
  int TextHeight(std::string_view text) override;
  void TextOut(int x, int y, std::string_view text) override;
  void FillRect(const TRect& rect) override;
  void Rectangle(const TRect& rect) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  // Draws the whole image scaled into the rectangle; the image stays an image in the output (no resampling
  // by us), so memory follows the image's own size, not the printer's resolution.
  void StretchDraw(const TRect& rect, cairo_surface_t* image);
  void StretchDraw(const TRect& rect, const TPixelImage& image) override;
  // Whether the current job's document keeps compressed image data attached to a bitmap
  // (cairo_surface_set_mime_data) as it is, instead of the bitmap's pixels: true for PDF (a document that
  // places pages is one), false outside a job.
  bool KeepsCompressedImages() const;
  // Whether PlacePage works in the current document: the printer has a page composer and this is its PDF.
  bool PlacesPages() const;
  // Puts page `page` (0-based) of the composer's document on the current sheet as its own content, filling
  // the rectangle (device pixels) turned by `rotation` quarter turns clockwise. It lies over what is drawn on
  // the sheet. Raises "Printer cannot place pages in this document" unless PlacesPages().
  void PlacePage(int page, const TRect& rect, int rotation);

 protected:
  // Also makes the sheet's context when the printer makes it on demand.
  void Changing() override;

 private:
  cairo_t* MeasuringContext();
  PangoLayout* Layout(cairo_t* context, std::string_view text);
  // The layout of text[at, end), a piece of `text` or all of it.
  PangoLayout* PieceLayout(cairo_t* context, std::string_view text, std::size_t at, std::size_t end);
  void ShowLayout(PangoLayout* layout, double x, double y);
  // The font's size in device pixels.
  double EmPixels() const;
  void ApplyTransform(cairo_t* context) const;
  void SetSourceColor(cairo_t* context, TColor color) const;

  int pen_x_ = 0;
  int pen_y_ = 0;

  cairo_t* context_ = nullptr;
  double xdpi_ = 72;
  double ydpi_ = 72;
  double origin_x_ = 0;
  double origin_y_ = 0;

  // Measuring outside a job uses a context of its own with the same scale.
  CairoSurfacePtr measuring_surface_;
  CairoPtr measuring_context_;
  PangoLayoutPtr layout_;
  cairo_t* layout_context_ = nullptr;
  PangoFontDescriptionPtr font_description_;
  TFont described_font_;
  // The text the layout holds: a line measured and then printed is shaped once.
  std::string layout_text_;
  bool layout_text_valid_ = false;
};

// The canvas of a printer whose graphic documents are drawn with cairo; raises when the printer draws with
// another kind.
TCairoCanvas& CairoCanvas(TPrinter& printer);

}  // namespace korvalen::printer
