#pragma once

#include <cstdint>
#include <string>

namespace korvalen::printer {

// One line of a run's journal (platform::RunFolder) for each change a run makes to the computer's printer
// settings, written before the change, so that the next start can put back what a killed run left changed.

// The saved duplex default of the printer goes back to `previous`.
std::string DuplexUndoEntry(const std::string& printer_name, int32_t previous);

// The user's default printer goes back to `printer_name`.
std::string DefaultPrinterUndoEntry(const std::string& printer_name);

// Puts back the change of one entry. True when it was put back or there is nothing to put back (a printer
// that is gone, an entry that is not one of these); false when the printing system could not be reached,
// so that the entry is tried again at a later start.
bool UndoSettingChange(const std::string& entry);

}  // namespace korvalen::printer
