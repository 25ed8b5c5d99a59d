// The printer backend of the process on this platform: the Windows spooler.
#include "printer/printer_instance.h"
#include "printer/win/win_printer.h"

namespace korvalen::printer {

ProcessPrinter::ProcessPrinter() : ProcessPrinter(std::make_unique<TWinPrinter>()) {}

}  // namespace korvalen::printer
