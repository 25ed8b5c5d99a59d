#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/job_container.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// The limits a hostile run gets. The address-space limit is left out under AddressSanitizer, whose shadow
// memory alone exceeds any sensible bound; the peak resident size is measured either way.
struct Limits {
  std::uint64_t address_space = std::uint64_t{1} << 30;
  std::uint64_t file_size = std::uint64_t{64} << 20;  // a larger write fails with EFBIG, not a signal
  int cpu_seconds = 60;
};

struct BoundedResult {
  ProcessResult process;
  long max_rss_kib = 0;
};

// The real program with `arguments`, in a private home, configuration and temporary folder inside `temp`
// (ProgramEnvironment), run under `limits`.
class HostileRun {
 public:
  HostileRun();

  BoundedResult Run(const std::vector<std::string>& arguments, const Limits& limits = {});
  // The program started for a print job at `url`, as a web page starts it.
  BoundedResult PrintJob(const std::string& url, const Limits& limits = {});

  const std::filesystem::path& root() const { return temp_.path(); }
  std::filesystem::path home() const { return temp_ / "home"; }
  std::filesystem::path settings_file() const;
  // The private temporary folder of the program inside the run's TMPDIR.
  std::filesystem::path private_temp() const;

  // Every path under the run's folder with its type, size, modification time, mode and link target,
  // leaving out the private temporary folder.
  std::map<std::string, std::string> Snapshot() const;
  // What differs between two snapshots, one line per path; empty when nothing does.
  static std::string Differences(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after);
  // The entries of the private temporary folder that are neither plain files nor folders, or that lie
  // outside it once resolved.
  std::vector<std::string> StrayEntries() const;

 private:
  TempDir temp_;
  std::map<std::string, std::string> env_;
};

}  // namespace korvalen::test
