#pragma once

#include <memory>

#include "printer/printer.h"

namespace korvalen::printer {

// Owns the process-wide printer object for as long as it lives: the program's start-up makes one before
// anything prints and it goes at the end of the run. Making it contacts no spooler; the first use of the
// printer list does. Only one may exist at a time.
class ProcessPrinter {
 public:
  // The platform's printer with graphic documents: a TCupsGraphicPrinter.
  ProcessPrinter();
  // A given printer object, for tests of the printing paths.
  explicit ProcessPrinter(std::unique_ptr<TPrinter> printer);
  ~ProcessPrinter();
  ProcessPrinter(const ProcessPrinter&) = delete;
  ProcessPrinter& operator=(const ProcessPrinter&) = delete;

  TPrinter& get() const { return *printer_; }

 private:
  std::unique_ptr<TPrinter> printer_;
};

// The platform's printer backend without graphic documents (no canvas, no drawing libraries): what the
// printer reports and raw documents need.
std::unique_ptr<TPrinter> MakeSpoolerPrinter();

// The process-wide printer object; throws std::logic_error when no ProcessPrinter exists.
TPrinter& Printer();

}  // namespace korvalen::printer
