/*
 * Joins the printer names into one text and encodes it.
 */
#include "commands/printer_list_parameter.h"

#include "common/base64.h"

namespace korvalen::commands {

std::string PrinterListParameter(printer::TPrinter& printer) {
  const printer::PrinterList& list = printer.Printers();
  if (list.Empty()) return {};
  std::string names;
  for (int i = 0; i < list.Count(); ++i) {
    // The separator goes before each name but the first, so A and B give A|B with nothing
    // trailing.
    if (i > 0) names += '|';
    names += list.Name(i);
  }
  return Base64Encode(names);
}

}  // namespace korvalen::commands
