#pragma once

#include "jobs/print_target.h"
#include "render/page_placement.h"

namespace korvalen::render {

// What the printer gives every placement: its printable area and resolution.
PlacementInput PrinterPlacementInput(printer::TPrinter& printer);

// The placement of a page of a job file: the printer's area, the paper size its printer record asked for, and
// the placement options of the file's trailer (PDF and TIFF options name them alike).
template <typename Options>
PlacementInput JobPlacementInput(const jobs::PrintTarget& target, const Options& options) {
  PlacementInput input = PrinterPlacementInput(target.printer);
  input.custom_width = target.custom_paper.width;
  input.custom_height = target.custom_paper.height;
  input.auto_rotate = options.AutoRotate;
  // The producer sends 0..3; anything else is taken as that many quarter turns.
  input.rotation = ((options.Rotation % 4) + 4) % 4;
  input.auto_center = options.AutoCenter;
  input.fit = options.PageScaling == 1;
  return input;
}

}  // namespace korvalen::render
