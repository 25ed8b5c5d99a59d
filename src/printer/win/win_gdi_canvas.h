#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "common/unique_handle.h"
#include "printer/printer_canvas.h"
#include "printer/win/win_spooler.h"

namespace korvalen::printer {

// Owners of the GDI objects the canvas makes.
using GdiObjectPtr = UniqueHandle<void, ::DeleteObject>;
using GdiFontPtr = UniqueHandle<std::remove_pointer_t<HFONT>, ::DeleteObject>;
using GdiContextPtr = UniqueHandle<std::remove_pointer_t<HDC>, ::DeleteDC>;

// The canvas on a GDI device context: device pixels from the printable corner are the printer context's
// own units, so nothing is scaled. Fonts, pens and brushes are made from the canvas's font, pen and brush
// when they change and selected into the context for each drawing operation.
class TGdiCanvas : public TPrinterCanvas {
 public:
  explicit TGdiCanvas(TPrinter* printer);
  ~TGdiCanvas() override;

  // The device context of the printer; not owned. Null detaches: the printer lets its context go.
  void Attach(HDC context);
  HDC Handle() const { return context_; }
  // The context for drawing that is not the canvas's own (the PDF engine's): made first when the printer
  // makes it on demand.
  HDC DrawingContext();
  void ResetState() override;

  int TextWidth(std::string_view text) override;
  int TextWidthUpTo(std::string_view text, int limit) override;
  int TextHeight(std::string_view text) override;
  void TextOut(int x, int y, std::string_view text) override;
  void FillRect(const TRect& rect) override;
  void Rectangle(const TRect& rect) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void StretchDraw(const TRect& rect, const TPixelImage& image) override;

 protected:
  // Also asks the printer to make its context when none is attached.
  void Changing() override;

 private:
  // The context text is measured on: the printer's, or outside a job one of the screen with the same
  // pixels per inch the font asks for.
  HDC MeasuringContext();
  HFONT CurrentFont();
  // Sums the extents of the text's pieces; stops once the sum passes `limit`.
  int MeasureUpTo(std::string_view text, int limit);

  HDC context_ = nullptr;
  GdiContextPtr measuring_context_;
  GdiFontPtr font_;
  TFont made_font_;
  int pen_x_ = 0;
  int pen_y_ = 0;
};

// The printer's canvas; throws std::logic_error when the printer does not draw with GDI.
TGdiCanvas& GdiCanvas(TPrinter& printer);

}  // namespace korvalen::printer
