/*
 * Keeps the base canvas's guard, which lets a drawing operation pass only while the owning printer
 * has a job running.
 */
#include "printer/printer_canvas.h"

#include "printer/printer.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

TPrinterCanvas::TPrinterCanvas(TPrinter* printer) : printer_(printer) {}

TPrinterCanvas::~TPrinterCanvas() = default;

void TPrinterCanvas::Changing() {
  if (printer_ != nullptr && !printer_->Printing()) throw EPrinter("Printer is not printing");
}

}  // namespace korvalen::printer
