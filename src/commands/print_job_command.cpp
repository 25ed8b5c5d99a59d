#include "commands/print_job_command.h"

#include <cstdint>
#include <exception>
#include <variant>

#include "net/display_text.h"
#include "net/job_download.h"
#include "net/server_url.h"
#include "platform/progress.h"

namespace korvalen::commands {

namespace {

// The download with its progress shown, and stopped when the user cancels (platform::ECancelled). The
// progress ends with the download: the printing that follows does not report its own yet, and a view left
// open would stand still.
std::variant<net::DownloadedJobs, net::DownloadFailure> DownloadWithProgress(platform::UserInterface& ui,
                                                                             const std::string& url,
                                                                             net::ClientOptions options) {
  const platform::UserInterface::ProgressScope progress = ui.TrackProgress(net::ParseServerUrl(url).host);
  options.progress = [&ui](std::uint64_t received, std::uint64_t total) {
    const double fraction = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : -1;
    try {
      ui.ReportProgress({platform::DownloadActivity(received, total), fraction});
      return true;
    } catch (const platform::ECancelled&) {
      return false;
    }
  };
  return net::DownloadPrintJob(url, options);
}

}  // namespace

void ProcessPrintJob(platform::UserInterface& ui, const std::string& url, security::DownloadState& state,
                     const JobPrinter& print, const net::ClientOptions& options) {
  auto outcome = DownloadWithProgress(ui, url, options);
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
