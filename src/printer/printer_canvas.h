#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "printer/cairo_handles.h"
#include "printer/printer_types.h"

namespace korvalen::printer {

class TPrinter;

// A colour as the job files give it: red + green * 256 + blue * 65536.
using TColor = uint32_t;

struct TFont {
  std::string Name = "Sans";
  int Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  TColor Color = 0;
  // Maps the size in points to device pixels; the printer sets it to its vertical resolution at BeginDoc.
  int PixelsPerInch = 72;

  bool operator==(const TFont&) const = default;
};

struct TPen {
  TColor Color = 0;
  int Width = 1;  // device pixels
};

struct TBrush {
  TColor Color = 0xFFFFFF;
};

// The drawing surface of a graphic job, on cairo and pango. Coordinates are printer device pixels with the
// origin at the corner of the printable area; the backend attaches the job's cairo context together with the
// scale and offset that make this so. Every drawing operation first asks the owning printer whether a job
// runs ("Printer is not printing" otherwise); measuring text is allowed at any time.
class TPrinterCanvas {
 public:
  // `printer` may be null for a canvas that draws on its own (the drawing check is then skipped).
  explicit TPrinterCanvas(TPrinter* printer);
  virtual ~TPrinterCanvas();
  TPrinterCanvas(const TPrinterCanvas&) = delete;
  TPrinterCanvas& operator=(const TPrinterCanvas&) = delete;

  virtual void BeginDoc() { page_counter_ = 1; }
  virtual void NewPage() { BeginPage(); }
  virtual void BeginPage() { ++page_counter_; }
  virtual void EndPage() {}
  virtual void EndDoc() {}
  int PageCounter() const { return page_counter_; }

  // Hands the canvas the context of the current job: one device pixel is 1/xdpi by 1/ydpi of an inch of the
  // context's user space (points for a PDF surface), and (origin_x, origin_y) is the printable area's corner
  // in device pixels of the sheet. Not owned; Detach before the context goes. A null context is a sheet whose
  // context the printer makes when something is first drawn on it (TPrinter::ProvideCanvasContext).
  void Attach(cairo_t* context, double xdpi, double ydpi, double origin_x, double origin_y);
  void Detach();
  // Puts the transformation, clip and source back after a page start, so each page starts alike. Virtual,
  // as the page events are: the printer reaches its canvas only through the table, so that a printer
  // without graphic documents is linked without cairo and pango.
  virtual void ResetState();
  // The device context for the PDF engine: the attached cairo context, made first when the printer makes it
  // on demand; null outside a job.
  cairo_t* Handle();

  TFont& Font() { return font_; }
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }

  // Text of any length: a long one is shaped in pieces, and drawn only where it can reach the clip area.
  int TextWidth(std::string_view text);
  // The width of `text` when it is at most `limit`, else some width above `limit`, found without
  // measuring the rest of a long text.
  int TextWidthUpTo(std::string_view text, int limit);
  int TextHeight(std::string_view text);
  void TextOut(int x, int y, std::string_view text);
  void FillRect(const TRect& rect);
  void Rectangle(const TRect& rect);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Draws the whole image scaled into the rectangle; the image stays an image in the output (no resampling
  // by us), so memory follows the image's own size, not the printer's resolution.
  void StretchDraw(const TRect& rect, cairo_surface_t* image);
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
  // Runs before every drawing operation.
  virtual void Changing();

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

  TPrinter* printer_;
  int page_counter_ = 0;
  TFont font_;
  TPen pen_;
  TBrush brush_;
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

}  // namespace korvalen::printer
