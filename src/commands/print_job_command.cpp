#include "commands/print_job_command.h"

#include <exception>
#include <variant>

#include "net/display_text.h"
#include "net/job_download.h"

namespace korvalen::commands {

void ProcessPrintJob(platform::UserInterface& ui, const std::string& url, security::DownloadState& state,
                     const JobPrinter& print, const net::ClientOptions& options) {
  auto outcome = net::DownloadPrintJob(url, options);
  if (const auto* failure = std::get_if<net::DownloadFailure>(&outcome)) {
    if (failure->form == net::DownloadFailure::Form::kErrorReport)
      ui.ShowErrorReport(failure->text);
    else
      ui.ShowErrorBox(failure->text);
    return;
  }
  net::DownloadedJobs& downloaded = std::get<net::DownloadedJobs>(outcome);
  state = std::move(downloaded.keys);
  try {
    for (const net::JobSlice& job : downloaded.jobs) print(downloaded.body->View(), job);
  } catch (const std::exception& error) {
    ui.ShowErrorBox(net::DisplayText("The print job process was cancelled.\r\nError Description: " +
                                     std::string(error.what())));
  }
}

}  // namespace korvalen::commands
