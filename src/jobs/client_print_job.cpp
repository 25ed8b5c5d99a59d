#include "jobs/client_print_job.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/job_package.h"
#include "jobs/paper_size_field.h"
#include "jobs/record_fields.h"
#include "printer/paper_size.h"
#include "printer/printer_defaults.h"
#include "printer/settings_undo.h"
#include "rawout/network_output.h"
#include "rawout/port_output.h"
#include "rawout/printer_output.h"
#include "rawout/serial_output.h"

namespace korvalen::jobs {
namespace {

enum TargetKind : unsigned char {
  kDefaultPrinter = 0,
  kInstalledPrinter = 1,
  kPortPath = 2,
  kSerialPort = 3,
  kNetworkPrinter = 4,
  kPrintDialog = 5,
};

std::string PrinterErrorText(RunContext& run, const std::string& message) {
  return "Printer Name: \"" + run.printer.PrinterName() + "\" - Error: " + message;
}

void Report(RunContext& run, const std::string& text) {
  run.ui.ShowErrorBox(text);
  run.end_run_after_command();
}

// The selected printer with its tray and paper. Re-reading the printers after the saved defaults of one of
// them changed starts the printer object afresh from the saved defaults, which would silently drop the tray
// and paper this job chose; they are chosen again. The printer is found again by name: its position in the
// new list may differ from the old one.
struct Selection {
  std::string name;
  std::string bin;
  std::string paper;

  static Selection Of(printer::TPrinter& printer) {
    return {printer.PrinterName(), printer.BinName(), printer.PaperSize().PaperName()};
  }

  void Reselect(printer::TPrinter& printer) const {
    printer.Refresh();
    if (!name.empty() && printer.PrinterName() != name) printer::SelectPrinterByName(printer, name);
    if (!bin.empty() && printer.BinName() != bin) printer.SetBinName(bin);
    if (!paper.empty() && printer.PaperSize().PaperName() != paper) printer.PaperSize().SetPaperName(paper);
  }
};

// Changes a printer's saved duplex default for the job and puts it back when the job ends, whichever way it
// ends. The change is journaled in the run's working folder before it is made, so that a run killed in
// between is put right by the next start. The default goes back on the printer whose default was changed:
// a job whose printer is missing changes the printer selected before and then prints on the default one,
// and putting the old value on that one instead would leave both printers with the wrong setting. A default
// the user never set is put back by removing the job's, not by storing the value it had.
class DuplexRestore {
 public:
  explicit DuplexRestore(RunContext& run) : run_(run) {}
  ~DuplexRestore() {
    if (previous_ <= 0) return;
    try {
      printer::TPrinter& printer = run_.printer;
      const Selection current = Selection::Of(printer);
      if (current.name != changed_) printer::SelectPrinterByName(printer, changed_);
      const bool put_back = own_ ? printer::SetPrinterDuplex(printer, previous_) >= 0
                                 : printer::ForgetNamedPrinterDefaultValue(changed_, printer::DM_DUPLEX);
      if (put_back && entry_) run_.WorkingFolder().Undone(*entry_);
      current.Reselect(printer);
    } catch (...) {
      // Putting the default back is best effort: the job itself has ended either way, and the journal
      // entry that stays makes the next start try again.
    }
  }
  DuplexRestore(const DuplexRestore&) = delete;
  DuplexRestore& operator=(const DuplexRestore&) = delete;

  // Throws when the change cannot be journaled; then nothing was changed.
  void Change(int32_t mode) {
    changed_ = run_.printer.PrinterName();
    platform::RunFolder& folder = run_.WorkingFolder();
    previous_ = printer::SetPrinterDuplex(run_.printer, mode, [&](int32_t previous, bool own) {
      own_ = own;
      entry_ =
          folder.Journal(printer::DuplexUndoEntry(changed_, own ? std::optional(previous) : std::nullopt));
    });
  }

 private:
  RunContext& run_;
  int previous_ = 0;
  bool own_ = true;
  std::string changed_;
  std::optional<std::size_t> entry_;
};

void PrintOnInstalledPrinter(RunContext& run, JobCarryOver& carried, const DocumentPaths& paths,
                             std::string_view content, const std::string& target_text) {
  const std::vector<std::string> fields = SplitRecordFields(target_text);
  const std::string name = fields.empty() ? std::string() : fields[0];
  printer::TPrinter& printer = run.printer;
  const bool found = !fields.empty() && printer::SelectPrinterByName(printer, name);
  const bool fallback = fields.size() >= 2 && fields[1] == "1";

  if (fields.size() >= 3 && fields[2] != "def") printer.SetBinName(fields[2]);
  if (fields.size() >= 4 && fields[3] != "def") {
    try {
      if (IsCustomPaperField(fields[3])) {
        carried.custom_paper = ParsePaperSize(fields[3], printer.XDPI(), printer.YDPI());
      } else {
        printer.PaperSize().SetPaperName(fields[3]);
      }
    } catch (const std::exception& error) {
      Report(run, PrinterErrorText(run, error.what()));
      return;
    }
  }
  DuplexRestore restore(run);
  if (fields.size() >= 5 && fields[4] != "0" && printer::PrinterSupportsDuplex(printer)) {
    try {
      restore.Change(StrToInt(fields[4]));
      Selection::Of(printer).Reselect(printer);
    } catch (const std::exception& error) {
      Report(run, PrinterErrorText(run, std::string("Cannot set Duplex option. ") + error.what()));
      return;
    }
  }
  if (found) {
    PrintContent(run, carried, paths, content);
  } else if (fallback) {
    printer.SetPrinterIndex(-1);
    PrintContent(run, carried, paths, content);
  } else {
    Report(run,
           "The specified printer name \"" + name + "\" does not exist or is not installed in this machine.");
  }
}

void PrintToSerial(RunContext& run, std::string_view content, const std::string& target_text) {
  const std::vector<std::string> f = SplitRecordFields(target_text);
  if (f.size() != 6) return Report(run, "Invalid Serial port info.");
  const auto settings = rawout::SerialSettingsFromCodes(StrToInt(f[1]), StrToInt(f[2]), StrToInt(f[3]),
                                                        StrToInt(f[4]), StrToInt(f[5]));
  if (!rawout::PrintToSerialPort(run.ui, f[0], settings, content, run.listed_devices))
    run.end_run_after_command();
}

void PrintToNetwork(RunContext& run, std::string_view content, const std::string& target_text) {
  const std::vector<std::string> f = SplitRecordFields(target_text);
  if (f.size() != 3) return Report(run, "Invalid Network (IP/Ethernet) Printer info.");
  const std::string& host = f[0].empty() ? f[1] : f[0];
  if (!rawout::PrintToNetworkPrinter(run.ui, host, StrToInt(f[2]), content)) run.end_run_after_command();
}

void PrintThroughDialog(RunContext& run, JobCarryOver& carried, const DocumentPaths& paths,
                        std::string_view content) {
  printer::TPrinter& printer = run.printer;
  const auto& list = printer.Printers();
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Name(i));
  auto choice = run.ui.ShowPrintDialog(names, {printer.PrinterIndex(), printer.Copies(), {}});
  if (!choice) {
    run.end_run_after_command();
    return;
  }
  printer.SetPrinterIndex(choice->printer_index);
  printer.TakeDialogSettings(choice->settings);
  printer.SetCopies(choice->copies);
  carried.print_dialog_used = true;
  if (content.size() > kSingleFilePrefix.size() && content.starts_with(kSingleFilePrefix)) {
    PrintSingleFile(run, carried, paths, content);
  } else if (content.size() > kFileGroupPrefix.size() && content.starts_with(kFileGroupPrefix)) {
    PrintFileGroup(run, carried, paths, content);
  } else {
    for (int copy = 0, copies = std::max(1, printer.Copies()); copy < copies; ++copy)
      rawout::PrintRawToPrinter(printer, content);
  }
}

}  // namespace

void PrintContent(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                  std::string_view content) {
  if (content.size() > kSingleFilePrefix.size() && content.starts_with(kSingleFilePrefix)) {
    PrintSingleFile(run, carried, paths, content);
  } else if (content.size() > kFileGroupPrefix.size() && content.starts_with(kFileGroupPrefix)) {
    PrintFileGroup(run, carried, paths, content);
  } else {
    rawout::PrintRawToPrinter(run.printer, content);
  }
}

void ProcessClientPrintJob(RunContext& run, JobCarryOver& carried, const DocumentPaths& paths,
                           std::string_view data, size_t start, size_t content_length, size_t record_length) {
  if (start > data.size() || content_length > data.size() - start ||
      record_length > data.size() - start - content_length)
    throw std::out_of_range("The job lies outside the downloaded data");
  const std::string_view content = data.substr(start, content_length);
  const std::string record(data.substr(start + content_length, record_length));
  if (record.empty()) return;  // no target kind: nothing to print
  const std::string target_text = record.substr(1);
  const auto kind = static_cast<unsigned char>(record[0]);
  if (kind == kDefaultPrinter || kind == kInstalledPrinter || kind == kPrintDialog)
    PrepareSingleFile(paths, content);

  switch (kind) {
    case kDefaultPrinter:
      run.printer.SetPrinterIndex(-1);
      PrintContent(run, carried, paths, content);
      break;
    case kInstalledPrinter:
      PrintOnInstalledPrinter(run, carried, paths, content, target_text);
      break;
    case kPortPath:
      if (!rawout::PrintToPort(run.ui, target_text, content, run.listed_devices)) run.end_run_after_command();
      break;
    case kSerialPort:
      PrintToSerial(run, content, target_text);
      break;
    case kNetworkPrinter:
      PrintToNetwork(run, content, target_text);
      break;
    case kPrintDialog:
      PrintThroughDialog(run, carried, paths, content);
      break;
    default:
      break;  // an unknown target: nothing happens
  }
}

}  // namespace korvalen::jobs
