#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_env.h"

namespace korvalen::test {

// One job as a test device kept it: <prefix>-<id>.out with, where the device writes them, the job
// options (<prefix>-<id>.options) and details (<prefix>-<id>.json).
struct CapturedJob {
  int id = 0;
  std::filesystem::path file;  // the .out file
  std::string data;            // its bytes
  std::string options;         // empty when the device keeps no options
  nlohmann::json info;         // null when the device keeps no details

  // Whether the space-separated job options contain `option` ("PageSize=Letter") as a whole word.
  bool HasOption(std::string_view option) const;
};

// A queue's capture folder in the shared environment. It remembers what was there when it was made,
// so a test sees only the jobs that arrived after it started.
class CaptureFolder {
 public:
  // The folder of a queue of the test's own, which no other test prints on.
  explicit CaptureFolder(std::filesystem::path folder, std::filesystem::path log_for_errors = {});
  // The folder of a shared queue. The queues are let drain first, so that no job an earlier test sent
  // can arrive after the snapshot and count as new.
  CaptureFolder(const TestEnv& env, std::string_view queue);

  // Waits (polling) until `count` new jobs are complete and returns them in id order; they then count
  // as seen. Throws, listing what did arrive, when `timeout` passes first.
  std::vector<CapturedJob> WaitForNew(size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The new jobs once the shared cupsd's queues have drained (WaitForQueuesToDrain): what a test that
  // expects nothing more checks, since by then every job sent before the call has arrived.
  std::vector<CapturedJob> NewOnceDrained() const;

  const std::filesystem::path& path() const { return folder_; }

 private:
  std::vector<std::filesystem::path> NewFiles() const;

  std::optional<TestEnv> env_;  // none for a folder given by its path: loaded when it is needed
  std::filesystem::path folder_;
  std::filesystem::path log_for_errors_;
  std::set<std::filesystem::path> seen_;
};

}  // namespace korvalen::test
