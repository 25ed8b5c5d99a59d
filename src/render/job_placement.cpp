/*
 * Copies the printer's current page size and resolution into a placement input and leaves the
 * other fields at their defaults.
 */
#include "render/job_placement.h"

#include "printer/printer.h"

namespace korvalen::render {

PlacementInput PrinterPlacementInput(printer::TPrinter& printer) {
  PlacementInput input;
  input.area_width = printer.PageWidth();
  input.area_height = printer.PageHeight();
  input.xdpi = printer.XDPI();
  input.ydpi = printer.YDPI();
  return input;
}

}  // namespace korvalen::render
