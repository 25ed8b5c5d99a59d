#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/print_job_command.h"
#include "net/job_container.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// One job as the client print job received it.
struct HandedJob {
  net::JobSlice slice;
  std::string content;
  std::string record;
};

// The printing of the jobs in a test: records each call; can be told to fail on one of them.
class RecordingJobs final {
 public:
  void Print(std::string_view data, const net::JobSlice& job);
  // The job printer that the print job command calls.
  commands::JobPrinter Printer() {
    return [this](std::string_view data, const net::JobSlice& job) { Print(data, job); };
  }
  void FailOnCall(std::size_t call) { fail_on_ = call; }

  std::vector<HandedJob> handed;

 private:
  std::size_t fail_on_ = 0;  // 1-based; 0: never
};

// Each test starts with no settings (support/private_settings.h), so that proxy settings of one test or of
// the machine never reach another.
class Download : public testing::Test {
 protected:
  Download();

  // Runs the download of `url` and returns what the user saw during it.
  std::vector<RecordingUi::Shown> Run(const std::string& url);
  static nlohmann::json Answer(const std::string& body, int status = 200);
  // The program's options, with a time-out that ends a server that never answers quickly.
  static net::ClientOptions ShortTimeout();

  TempDir config_;
  ScopedEnv env_;
  RecordingUi ui_;
  RecordingJobs jobs_;
  security::DownloadState state_;
};

}  // namespace korvalen::test
