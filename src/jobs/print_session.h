#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/job_file.h"
#include "jobs/paper_size_field.h"
#include "jobs/print_target.h"
#include "platform/run_folder.h"
#include "platform/user_interface.h"
#include "printer/printer.h"
#include "rawout/listed_devices.h"
#include "security/download_state.h"

namespace korvalen::jobs {

// What the printing of one run shares: the user's surfaces, the process-wide printer, the download's job
// state, and the values one job leaves for the next ones.
struct PrintSession {
  // The printer journals its spooler jobs in this session's working folder while the session lives.
  PrintSession(platform::UserInterface& user_interface, printer::TPrinter& the_printer,
               std::function<void()> close)
      : ui(user_interface), printer(the_printer), close_main_window(std::move(close)) {
    printer.SetRunJournal([this]() -> platform::RunFolder& { return WorkingFolder(); });
  }
  ~PrintSession() { printer.SetRunJournal({}); }
  PrintSession(const PrintSession&) = delete;
  PrintSession& operator=(const PrintSession&) = delete;

  platform::UserInterface& ui;
  printer::TPrinter& printer;
  // Closing the main window ends the program once the current command has returned.
  std::function<void()> close_main_window;
  // The job state of the download that brought the current jobs; kept until the next download replaces it.
  security::DownloadState download;
  // A page area in printer dots for the TIFF and PDF paths when its width is above zero; kept for the run.
  struct CustomPaperSize CustomPaperSize;
  // The user confirmed the print dialog of a job; the shell print-to path reads it.
  bool PrintDialogUsed = false;
  // The serial ports and device paths the user listed in the settings.
  rawout::ListedDevices listed_devices;

  // What the document paths print with.
  PrintTarget Target() {
    return {ui, printer, CustomPaperSize, [this]() -> platform::RunFolder& { return WorkingFolder(); },
            close_main_window};
  }

  // This run's own working folder for job files, made when the first job needs it and tidied when the run
  // ends. Throws std::runtime_error when it cannot be made.
  platform::RunFolder& WorkingFolder() {
    if (!working_folder_) working_folder_.emplace();
    return *working_folder_;
  }

 private:
  std::optional<platform::RunFolder> working_folder_;
};

// One document path: prints the job file `copies` times on the selected printer and reports its own failures.
// It may take the file's decrypted bytes. Errors it lets through end the processing of the response.
using DocumentPath = std::function<void(const PrintTarget& target, JobFile& file, int copies)>;

}  // namespace korvalen::jobs
