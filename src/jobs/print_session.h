#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "jobs/job_file.h"
#include "jobs/paper_size_field.h"
#include "jobs/print_target.h"
#include "platform/run_folder.h"
#include "platform/user_interface.h"
#include "printer/printer.h"
#include "rawout/listed_devices.h"
#include "security/download_state.h"

namespace korvalen::jobs {

// What stays fixed while a run prints: the user's surfaces, the process-wide printer, the devices the user
// listed, the run's working folder, and what a reported failure does to the run.
class RunContext {
 public:
  // The printer journals its spooler jobs in this run's working folder while the context lives.
  RunContext(platform::UserInterface& user_interface, printer::TPrinter& the_printer,
             rawout::ListedDevices devices, std::function<void()> end_run)
      : ui(user_interface),
        printer(the_printer),
        listed_devices(std::move(devices)),
        end_run_after_command(std::move(end_run)) {
    printer.SetRunJournal([this]() -> platform::RunFolder& { return WorkingFolder(); });
  }
  ~RunContext() { printer.SetRunJournal({}); }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  platform::UserInterface& ui;
  printer::TPrinter& printer;
  // The serial ports and device paths the user listed in the settings.
  const rawout::ListedDevices listed_devices;
  // Called after a failure was reported: the run ends once the current command has returned. The jobs after
  // the failed one in the same response still print, and so do the later commands of the command line.
  const std::function<void()> end_run_after_command;

  // This run's own working folder for job files, made when the first job needs it and tidied when the run
  // ends. Throws std::runtime_error when it cannot be made.
  platform::RunFolder& WorkingFolder() {
    if (!working_folder_) working_folder_.emplace();
    return *working_folder_;
  }

 private:
  std::optional<platform::RunFolder> working_folder_;
};

// What one job leaves for the jobs after it in the run.
struct JobCarryOver {
  // The job state of the download that brought the current jobs: it decrypts their files, and the next
  // download replaces it.
  security::DownloadState download;
  // A page area in printer dots for the TIFF and PDF paths when its width is above zero; a printer record
  // that chooses one keeps it for the later jobs, which may not name a paper at all.
  CustomPaperSize custom_paper;
  // A job's print dialog was confirmed: a later file for the spooler that asks for one copy gets the copies
  // chosen there, which the printer keeps.
  bool print_dialog_used = false;
};

// What the document paths print with for a job of this run.
inline PrintTarget MakePrintTarget(RunContext& run, const JobCarryOver& carried) {
  return {run.ui, run.printer, carried.custom_paper,
          [&run]() -> platform::RunFolder& { return run.WorkingFolder(); }, run.end_run_after_command};
}

// One document path: prints the job file `copies` times on the selected printer and reports its own failures.
// It may take the file's decrypted bytes. Errors it lets through end the processing of the response.
using DocumentPath = std::function<void(const PrintTarget& target, JobFile& file, int copies)>;

}  // namespace korvalen::jobs
