/*
 * The constructor remembers the default printer's name for the destructor, which sets it again
 * only after a successful switch.
 */
#include "render/default_printer_switch.h"

#include "printer/printer_defaults.h"

namespace korvalen::render {

DefaultPrinterSwitch::DefaultPrinterSwitch(printer::TPrinter& printer, const std::string& requested) {
  // Index -1 selects the default printer, so the name read next is its name.
  printer.SetPrinterIndex(-1);
  old_default_ = printer.PrinterName();
  switched_ = requested != old_default_ && printer::SetDefaultPrinter(requested);
}

DefaultPrinterSwitch::~DefaultPrinterSwitch() {
  if (switched_) printer::SetDefaultPrinter(old_default_);
}

}  // namespace korvalen::render
