// korvalen-bench-download URL
//
// Downloads one print job the way the program does (request, checks, container, hand-over) and ends. Prints
// the number of jobs and content bytes handed over and the peak resident size of the process in KiB, so
// that the run script can check the result and the memory goal.
#include <sys/resource.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "commands/print_job_command.h"
#include "platform/user_interface.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvalen-bench-download URL\n";
    return 2;
  }
  korvalen::platform::UserInterface ui;
  korvalen::security::DownloadState state;
  // Every byte of each job is read once, as a printer would, and nothing is kept.
  std::uint64_t jobs = 0;
  std::uint64_t bytes = 0;
  std::uint64_t checksum = 0;
  korvalen::commands::ProcessPrintJob(
      ui, argv[1], state, [&](std::string_view data, const korvalen::net::JobSlice& job) {
        ++jobs;
        bytes += job.content_length;
        for (char c : data.substr(job.start, job.content_length + job.record_length))
          checksum += static_cast<unsigned char>(c);
      });
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << "jobs " << jobs << " bytes " << bytes << " checksum " << checksum << " max_rss_kib "
            << usage.ru_maxrss << "\n";
  return ui.ErrorShown() ? 1 : 0;
}
