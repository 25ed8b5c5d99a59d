/*
 * Turns portrait paper measures for landscape and tells which orientations count as landscape.
 */
#include "printer/printer_types.h"

namespace korvalen::printer {

TPaperRect TurnedForLandscape(const TPaperRect& portrait) {
  const TRect& physical = portrait.PhysicalRect;
  const TRect& work = portrait.WorkRect;
  TPaperRect turned;
  turned.PhysicalRect = {0, 0, physical.Bottom, physical.Right};
  // On a 100 by 200 sheet, a work area of 5, 10, 92, 180 becomes 10, 8, 180, 95 on 200 by 100.
  turned.WorkRect = {work.Top, physical.Right - work.Right, work.Bottom, physical.Right - work.Left};
  return turned;
}

bool IsLandscape(TPrinterOrientation orientation) {
  return orientation == TPrinterOrientation::Landscape ||
         orientation == TPrinterOrientation::ReverseLandscape;
}

}  // namespace korvalen::printer
