#pragma once

#include "printer/printer.h"
#include "render/page_placement.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {

// What the PDF path needs of the printer's canvas, the same on both systems: cairo on Linux, GDI on Windows.

// The device context the engine draws the current sheet on, made first when the printer makes it on demand.
HDC PdfDrawingContext(printer::TPrinter& printer);

// Puts page `index` (0-based) of the printer's page composer's document on the current sheet as the page's
// own content when the canvas can; false when it cannot, and the page is to be drawn.
bool PlacePdfPage(printer::TPrinter& printer, int index, const PagePlacement& placement);

}  // namespace korvalen::render
