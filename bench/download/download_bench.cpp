// korvalen-bench-download URL
//
// Downloads one print job the way the program does (request, checks, container, hand-over) and ends. Prints
// the number of jobs and content bytes handed over and the peak resident size of the process in KiB, so
// that the run script can check the result and the memory goal.
#include <sys/resource.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "jobs/print_session.h"
#include "net/print_job_download.h"
#include "platform/user_interface.h"

namespace {

// Reads every byte of each job once, as a printer would, without keeping anything.
class CountingJobs final : public korvalen::jobs::ClientPrintJobs {
 public:
  void ProcessClientPrintJob(std::string_view data, size_t start, size_t content_length,
                             size_t record_length) override {
    ++jobs;
    bytes += content_length;
    for (char c : data.substr(start, content_length + record_length))
      checksum += static_cast<unsigned char>(c);
  }

  std::uint64_t jobs = 0;
  std::uint64_t bytes = 0;
  std::uint64_t checksum = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvalen-bench-download URL\n";
    return 2;
  }
  korvalen::platform::UserInterface ui;
  korvalen::jobs::DownloadState state;
  CountingJobs jobs;
  korvalen::net::ProcessPrintJob(ui, argv[1], state, jobs);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << "jobs " << jobs.jobs << " bytes " << jobs.bytes << " checksum " << jobs.checksum
            << " max_rss_kib " << usage.ru_maxrss << "\n";
  return ui.ErrorShown() ? 1 : 0;
}
