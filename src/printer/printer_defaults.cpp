/*
 * Selects a printer by name and changes saved defaults of the selected printer, passing the change
 * on by that printer's name.
 */
#include "printer/printer_defaults.h"

#include "printer/named_list.h"

namespace korvalen::printer {

bool SelectPrinterByName(TPrinter& printer, const std::string& name) {
  if (SameText(name, "default")) {
    printer.SetPrinterIndex(-1);
    return true;
  }
  const PrinterList& list = printer.Printers();
  for (int i = 0; i < list.Count(); ++i) {
    // Unlike "default", a printer's name must match in letter case too.
    if (list.Name(i) == name) {
      printer.SetPrinterIndex(i);
      return true;
    }
  }
  return false;
}

int32_t SetPrinterDefaultValue(TPrinter& printer, int32_t flag, int32_t value, const BeforeChange& before) {
  const std::string name = printer.PrinterName();
  // With no printer name, `before` is not called, so nothing is journaled.
  if (name.empty()) return -1;
  return SetNamedPrinterDefaultValue(name, flag, value, before);
}

int32_t SetPrinterDuplex(TPrinter& printer, int32_t mode, const BeforeChange& before) {
  if (mode < DMDUP_SIMPLEX || mode > DMDUP_HORIZONTAL) return 0;
  return SetPrinterDefaultValue(printer, DM_DUPLEX, mode, before);
}

}  // namespace korvalen::printer
