#pragma once

#include <string_view>

#include "printer/printer.h"

namespace korvalen::rawout {

// Sends raw content to the selected printer in raw mode, one spooler job per copy of the copy-count prefix.
// Raw mode stays on afterwards (the document paths switch it off). Printer errors are let through.
void PrintRawToPrinter(printer::TPrinter& printer, std::string_view content);

}  // namespace korvalen::rawout
