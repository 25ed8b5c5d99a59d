#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/paper_size_field.h"
#include "platform/run_folder.h"
#include "platform/user_interface.h"
#include "printer/printer.h"
#include "security/rsa_key_pair.h"

namespace korvalen::jobs {

// The job state of the current download: written by the download, read by the decryption and the document
// paths. `ClientKey` and `EncMetadata` keep their last values until the next download replaces them.
struct DownloadState {
  bool EncryptJob = false;        // the job's files are encrypted ("encrypt=true" in the query)
  bool EncryptPasswords = false;  // the passwords inside the job are encrypted ("encryptPassword=true")
  std::optional<security::RsaKeyPair> ClientKey;
  std::string EncMetadata;  // the "qvb_enc_metadata" cookie value
};

// What the printing of one run shares: the user's surfaces, the process-wide printer, the download's job
// state, and the values one job leaves for the next ones.
struct PrintSession {
  PrintSession(platform::UserInterface& user_interface, printer::TPrinter& the_printer,
               std::function<void()> close)
      : ui(user_interface), printer(the_printer), close_main_window(std::move(close)) {}

  platform::UserInterface& ui;
  printer::TPrinter& printer;
  // Closing the main window ends the program once the current command has returned.
  std::function<void()> close_main_window;
  DownloadState download;
  // A page area in printer dots for the TIFF and PDF paths when its width is above zero; kept for the run.
  struct CustomPaperSize CustomPaperSize;
  // The user confirmed the print dialog of a job; the shell print-to path reads it.
  bool PrintDialogUsed = false;

  // This run's own working folder for job files, made when the first job needs it and tidied when the run
  // ends. Throws std::runtime_error when it cannot be made.
  platform::RunFolder& WorkingFolder() {
    if (!working_folder_) working_folder_.emplace();
    return *working_folder_;
  }

 private:
  std::optional<platform::RunFolder> working_folder_;
};

// One document path: prints the job file at `path` `copies` times on the selected printer and reports its own
// failures. Errors it lets through end the processing of the response.
using DocumentPath =
    std::function<void(PrintSession& session, const std::filesystem::path& path, int copies)>;

// Receives the jobs of a download, one call per job in container order: the job content is
// data[start, start + content_length) and its printer record follows it for record_length bytes.
class ClientPrintJobs {
 public:
  virtual ~ClientPrintJobs() = default;
  virtual void ProcessClientPrintJob(std::string_view data, size_t start, size_t content_length,
                                     size_t record_length) = 0;
};

}  // namespace korvalen::jobs
