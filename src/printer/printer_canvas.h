#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "printer/pixel_image.h"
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

// The drawing surface of a graphic job as the shared layout code sees it. Coordinates are printer device
// pixels with the origin at the corner of the printable area. Every drawing operation first asks the owning
// printer whether a job runs ("Printer is not printing" otherwise); measuring text is allowed at any time.
// Each platform's graphic printer draws with a canvas of its own kind (cairo and pango on Linux); what only
// one kind can do (the device context of a PDF engine, a bitmap of its own format) is on that kind.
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

  // Puts the transformation, clip and colours of the device back after a page start, so each page starts
  // alike.
  virtual void ResetState() {}

  TFont& Font() { return font_; }
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  const TFont& Font() const { return font_; }
  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }

  // Text of any length: a long one is shaped in pieces, and drawn only where it can reach the clip area.
  virtual int TextWidth(std::string_view text) = 0;
  // The width of `text` when it is at most `limit`, else some width above `limit`, found without
  // measuring the rest of a long text.
  virtual int TextWidthUpTo(std::string_view text, int limit) = 0;
  virtual int TextHeight(std::string_view text) = 0;
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void FillRect(const TRect& rect) = 0;
  virtual void Rectangle(const TRect& rect) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // The image scaled to fill `rect`; its transparent parts show the paper. An empty image or rectangle
  // draws nothing.
  virtual void StretchDraw(const TRect& rect, const TPixelImage& image) = 0;

 protected:
  // Runs before every drawing operation: raises unless the owning printer prints.
  virtual void Changing();
  TPrinter* OwningPrinter() const { return printer_; }

 private:
  TPrinter* printer_;
  int page_counter_ = 0;
  TFont font_;
  TPen pen_;
  TBrush brush_;
};

}  // namespace korvalen::printer
