#pragma once

#include "printer/printer.h"

namespace korvalen::render {

// Ends the printer job on a way out through an error, so that the pages already drawn come out; the error
// that is unwinding is the one reported. A document in which no page was drawn is taken back from the
// spooler instead: ending it would queue a blank sheet as if it had printed.
class PrinterJobEnder {
 public:
  explicit PrinterJobEnder(printer::TPrinter& printer) : printer_(printer) {}
  ~PrinterJobEnder() {
    if (!printer_.Printing()) return;
    try {
      if (page_drawn_) {
        printer_.EndDoc();
      } else {
        printer_.Abort();
      }
    } catch (...) {
    }
  }
  PrinterJobEnder(const PrinterJobEnder&) = delete;
  PrinterJobEnder& operator=(const PrinterJobEnder&) = delete;

  // A new printer document is begun: nothing is drawn in it yet.
  void DocumentBegun() { page_drawn_ = false; }
  void PageDrawn() { page_drawn_ = true; }

 private:
  printer::TPrinter& printer_;
  bool page_drawn_ = false;
};

}  // namespace korvalen::render
