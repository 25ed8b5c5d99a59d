#include "commands/print_job_command.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <variant>
#include <vector>

#include "net/display_text.h"
#include "net/job_download.h"
#include "net/server_url.h"
#include "platform/progress.h"

namespace korvalen::commands {

namespace {

// The download with its progress shown, and stopped when the user cancels (platform::ECancelled).
std::variant<net::DownloadedJobs, net::DownloadFailure> DownloadWithProgress(platform::UserInterface& ui,
                                                                             const std::string& url,
                                                                             net::ClientOptions options) {
  options.progress = [&ui](std::uint64_t received, std::uint64_t total) {
    try {
      ui.ReportProgressWith([&] {
        const double fraction = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : -1;
        return platform::ProgressStep{platform::DownloadActivity(received, total), fraction};
      });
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
  // One progress for the whole command: its view opens once the command has run for a second, whether that
  // second went on the download or on the printing.
  const platform::UserInterface::ProgressScope progress = ui.TrackProgress(net::ParseServerUrl(url).host);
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
    const std::vector<net::JobSlice>& jobs = downloaded.jobs;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
      // A job whose printing says nothing of its own still replaces the finished download in the view.
      ui.ReportProgress(
          {platform::JobActivity(static_cast<int>(index) + 1, static_cast<int>(jobs.size())), -1});
      print(downloaded.body->View(), jobs[index]);
    }
  } catch (const std::exception& error) {
    ui.ShowErrorBox(net::DisplayText("The print job process was cancelled.\r\nError Description: " +
                                     std::string(error.what())));
  }
}

}  // namespace korvalen::commands
