#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvalen::printer {

// One line of a run's journal (platform::RunFolder) for each change a run makes to the computer's printer
// settings, written before the change, and for each job it has open on the spooler, so that the next start
// can put back what a killed run left changed and cancel what it left waiting.

// The saved duplex default of the printer goes back to `previous`; with none, the user had no duplex setting
// of their own and the one the run stored is removed.
std::string DuplexUndoEntry(const std::string& printer_name, std::optional<int32_t> previous);

// The user's default printer goes back to `printer_name`; with none, the user had not chosen one and the
// run's choice is removed.
std::string DefaultPrinterUndoEntry(const std::optional<std::string>& printer_name);

// The job `job_id` of `printer_name` on the spooler at `server` and `port` is cancelled when it is still
// waiting for its document (the run that created it was killed); a job that has its document prints.
std::string SpoolerJobUndoEntry(const std::string& server, int port, int job_id,
                                const std::string& printer_name);

// Puts back the change of one entry. True when it was put back or there is nothing to put back (a printer
// that is gone, an entry that is not one of these); false when the printing system could not be reached,
// so that the entry is tried again at a later start.
bool UndoSettingChange(const std::string& entry);

}  // namespace korvalen::printer
