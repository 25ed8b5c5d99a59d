/*
 * Changes the default printer for the lifetime of an object, with an undo entry that is marked as
 * undone once the old state is back.
 */
#include "render/office/default_printer_switch.h"

#include "printer/printer_defaults.h"
#include "printer/settings_undo.h"

namespace korvalen::render {

DefaultPrinterSwitch::DefaultPrinterSwitch(printer::TPrinter& printer, const std::string& requested,
                                           platform::RunFolder& journal)
    : journal_(journal) {
  // Index -1 selects the default printer, whose name is then read.
  printer.SetPrinterIndex(-1);
  old_default_ = printer.PrinterName();
  if (requested == old_default_) return;
  own_choice_ = printer::UserChoseDefaultPrinter();
  entry_ = journal_.Journal(
      printer::DefaultPrinterUndoEntry(own_choice_ ? std::optional(old_default_) : std::nullopt));
  switched_ = printer::SetDefaultPrinter(requested);
  if (!switched_) journal_.Undone(*entry_);
}

DefaultPrinterSwitch::~DefaultPrinterSwitch() {
  if (!switched_) return;
  // If the restoring call fails, the entry stays in the journal for the next start.
  if (own_choice_ ? printer::SetDefaultPrinter(old_default_) : printer::ForgetDefaultPrinter())
    journal_.Undone(*entry_);
}

}  // namespace korvalen::render
