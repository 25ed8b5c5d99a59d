#include "printer/win/win_gdi_canvas.h"
#include "render/pdf/pdf_canvas.h"

namespace korvalen::render {

HDC PdfDrawingContext(printer::TPrinter& printer) {
  return printer::GdiCanvas(printer).DrawingContext();
}

// A GDI printer takes drawing only: every page is drawn.
bool PlacePdfPage(printer::TPrinter&, int, const PagePlacement&) {
  return false;
}

}  // namespace korvalen::render
