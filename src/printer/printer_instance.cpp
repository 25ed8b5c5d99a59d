/*
 * Registers the printer of the one living ProcessPrinter in a plain pointer, which Printer() hands
 * out as a reference.
 */
#include "printer/printer_instance.h"

#include <stdexcept>

namespace korvalen::printer {

namespace {
// The one printer object of the process, set only by ProcessPrinter.
TPrinter* process_printer = nullptr;
}  // namespace

ProcessPrinter::ProcessPrinter(std::unique_ptr<TPrinter> printer) : printer_(std::move(printer)) {
  if (!printer_) throw std::invalid_argument("ProcessPrinter needs a printer object");
  // Throwing here skips the destructor, so the printer registered earlier stays in place.
  if (process_printer != nullptr) throw std::logic_error("The process-wide printer exists already");
  process_printer = printer_.get();
}

ProcessPrinter::~ProcessPrinter() {
  // Destroyed before the pointer is cleared, so Printer() still answers while the object is being
  // torn down.
  printer_.reset();
  process_printer = nullptr;
}

TPrinter& Printer() {
  if (process_printer == nullptr) throw std::logic_error("The process-wide printer was not created");
  return *process_printer;
}

}  // namespace korvalen::printer
