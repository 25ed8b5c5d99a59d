#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jobs/print_session.h"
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

// The client print jobs of a test: records each call; can be told to fail on one of them.
class RecordingJobs final : public jobs::ClientPrintJobs {
 public:
  void ProcessClientPrintJob(std::string_view data, size_t start, size_t content_length,
                             size_t record_length) override;
  void FailOnCall(std::size_t call) { fail_on_ = call; }

  std::vector<HandedJob> handed;

 private:
  std::size_t fail_on_ = 0;  // 1-based; 0: never
};

// Each test gets its own settings folder (XDG_CONFIG_HOME), so that proxy settings of one test or of the
// machine never reach another.
class Download : public testing::Test {
 protected:
  Download();

  // Runs the download of `url` and returns what the user saw during it.
  std::vector<RecordingUi::Shown> Run(const std::string& url);
  static nlohmann::json Answer(const std::string& body, int status = 200);

  TempDir config_;
  ScopedEnv env_;
  RecordingUi ui_;
  RecordingJobs jobs_;
  jobs::DownloadState state_;
};

}  // namespace korvalen::test
