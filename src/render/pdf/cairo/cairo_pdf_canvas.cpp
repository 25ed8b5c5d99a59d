/*
 * Serves the PDF path on a cairo canvas, handing out its drawing context or placing a whole page;
 * a canvas that places no pages is left untouched, so the caller draws instead.
 */
#include "printer/cairo/cairo_canvas.h"
#include "render/pdf/pdf_canvas.h"

namespace korvalen::render {

HDC PdfDrawingContext(printer::TPrinter& printer) {
  return printer::CairoCanvas(printer).Handle();
}

bool PlacePdfPage(printer::TPrinter& printer, int index, const PagePlacement& placement) {
  printer::TCairoCanvas& canvas = printer::CairoCanvas(printer);
  if (!canvas.PlacesPages()) return false;
  // The rectangle takes edges, not a size: x 10 and width 200 give a right edge of 210.
  const printer::TRect rect{placement.x, placement.y, placement.x + placement.width,
                            placement.y + placement.height};
  canvas.PlacePage(index, rect, placement.rotation);
  return true;
}

}  // namespace korvalen::render
