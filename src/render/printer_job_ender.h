#pragma once

#include "printer/printer.h"

namespace korvalen::render {

// Ends the printer job on a way out through an error, so that the pages already drawn come out; the error
// that is unwinding is the one reported.
class PrinterJobEnder {
 public:
  explicit PrinterJobEnder(printer::TPrinter& printer) : printer_(printer) {}
  ~PrinterJobEnder() {
    if (!printer_.Printing()) return;
    try {
      printer_.EndDoc();
    } catch (...) {
    }
  }
  PrinterJobEnder(const PrinterJobEnder&) = delete;
  PrinterJobEnder& operator=(const PrinterJobEnder&) = delete;

 private:
  printer::TPrinter& printer_;
};

}  // namespace korvalen::render
