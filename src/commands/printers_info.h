#pragma once

#include <functional>
#include <string>

#include "printer/printer.h"

namespace korvalen::commands {

// Asks whether the selected printer prints on both sides.
using DuplexQuery = std::function<bool(printer::TPrinter&)>;

// The JSON array that describes every printer in list order: name, default flag, resolutions, kind, sharing,
// connection and bidirectional flags, trays, papers, port and duplex capability. It never throws: a printer
// that cannot be selected gets an object with its "error" and neutral values, and any other failure turns the
// whole text into [{"error": message}]. The last printer described stays selected.
std::string CollectPrintersInfo(printer::TPrinter& printer, const DuplexQuery& supports_duplex);
std::string CollectPrintersInfo(printer::TPrinter& printer);

}  // namespace korvalen::commands
