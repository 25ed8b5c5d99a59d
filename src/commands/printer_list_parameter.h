#pragma once

#include <string>

#include "printer/printer.h"

namespace korvalen::commands {

// The printer names in list order (the system default first) joined with "|", as base64 of the UTF-8 text;
// empty with no printers, so that the server can tell "none" from a name. Failures of the printer object
// propagate.
std::string PrinterListParameter(printer::TPrinter& printer);

}  // namespace korvalen::commands
