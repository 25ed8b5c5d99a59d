// The printer backend of the process on this platform: CUPS.
#include "printer/cups/cups_graphic_printer.h"
#include "printer/printer_instance.h"

namespace korvalen::printer {

ProcessPrinter::ProcessPrinter() : ProcessPrinter(std::make_unique<TCupsGraphicPrinter>()) {}

}  // namespace korvalen::printer
