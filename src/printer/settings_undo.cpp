/*
 * Builds the journal entries for printer settings and open spooler jobs as tab-separated text, and
 * undoes them again from that text. The builders and UndoSettingChange share the prefixes, so the
 * order of fields written must match the order read. An undo returns true when its entry is
 * finished with, which includes malformed entries, and false to have it tried again.
 */
#include "printer/settings_undo.h"

#include <charconv>
#include <string_view>

#include "printer/dev_mode.h"
#include "printer/printer_defaults.h"
#include "printer/spooler_jobs.h"

namespace korvalen::printer {
namespace {

// The printer name comes last: it may hold anything but a line break. An empty value or name stands for a
// setting the user did not have.
constexpr std::string_view kDuplex = "duplex\t";
constexpr std::string_view kDefaultPrinter = "default-printer\t";
constexpr std::string_view kSpoolerJob = "spooler-job\t";

// The whole text must be a number that fits: an empty text, "12x" or an overflowing value fails.
bool ParseNumber(std::string_view text, int32_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

bool UndoDuplex(std::string_view rest) {
  const size_t tab = rest.find('\t');
  if (tab == std::string_view::npos) return true;
  const std::string name(rest.substr(tab + 1));
  // A tab at the very start means an empty value, so the user's setting is removed.
  // PrintingSystemUnreachable() speaks of the last failure, so it must be asked after the call;
  // any other failure counts as done.
  if (tab == 0) return ForgetNamedPrinterDefaultValue(name, DM_DUPLEX) || !PrintingSystemUnreachable();
  int32_t previous = 0;
  if (!ParseNumber(rest.substr(0, tab), previous)) return true;
  // Success returns the value replaced, which is not negative; -1 means failure.
  return SetNamedPrinterDefaultValue(name, DM_DUPLEX, previous) >= 0 || !PrintingSystemUnreachable();
}

// The fields of a spooler job's entry: the number, the port, the server (which holds no tab), the printer.
bool UndoSpoolerJob(std::string_view rest) {
  std::string_view fields[3];
  // Cuts off three fields, each ended by a tab; what is left in `rest` is the printer name, which
  // may itself hold tabs.
  for (std::string_view& field : fields) {
    const size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) return true;
    field = rest.substr(0, tab);
    rest.remove_prefix(tab + 1);
  }
  int job_id = 0;
  int port = 0;
  if (!ParseNumber(fields[0], job_id) || !ParseNumber(fields[1], port) || job_id <= 0) return true;
  return CancelWaitingJob(std::string(fields[2]), port, job_id, std::string(rest));
}

}  // namespace

std::string DuplexUndoEntry(const std::string& printer_name, std::optional<int32_t> previous) {
  // A previous value of 2 on "Laser" gives duplex, 2 and Laser with tabs between; with no previous
  // value the middle field is empty and both tabs stay.
  return std::string(kDuplex) + (previous ? std::to_string(*previous) : "") + "\t" + printer_name;
}

std::string DefaultPrinterUndoEntry(const std::optional<std::string>& printer_name) {
  return std::string(kDefaultPrinter) + printer_name.value_or("");
}

std::string SpoolerJobUndoEntry(const std::string& server, int port, int job_id,
                                const std::string& printer_name) {
  return std::string(kSpoolerJob) + std::to_string(job_id) + "\t" + std::to_string(port) + "\t" + server +
         "\t" + printer_name;
}

bool UndoSettingChange(const std::string& entry) {
  const std::string_view text = entry;
  if (text.starts_with(kDuplex)) return UndoDuplex(text.substr(kDuplex.size()));
  if (text.starts_with(kSpoolerJob)) return UndoSpoolerJob(text.substr(kSpoolerJob.size()));
  if (text.starts_with(kDefaultPrinter)) {
    const std::string name(text.substr(kDefaultPrinter.size()));
    // An empty name means the user had chosen no default printer, so the choice is removed instead
    // of replaced.
    const bool put_back = name.empty() ? ForgetDefaultPrinter() : SetDefaultPrinter(name);
    return put_back || !PrintingSystemUnreachable();
  }
  // An unknown entry counts as done, or it would be tried again at each start.
  return true;
}

}  // namespace korvalen::printer
