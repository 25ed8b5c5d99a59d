#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hostile_run.h"
#include "support/cups_capture.h"
#include "support/test_env.h"

namespace korvalen::test {

// What every hostile case must keep, whatever it was sent: the program ends by itself with status 0 or 1,
// nothing changes outside its private temporary folder, and inside it only plain files and folders are made.
class Hostile : public testing::Test {
 protected:
  template <typename Start>
  BoundedResult Checked(Start start, const std::string& allowed_change = {}) {
    std::map<std::string, std::string> before = run_.Snapshot();
    BoundedResult result = start();
    std::map<std::string, std::string> after = run_.Snapshot();
    if (!allowed_change.empty()) before.erase(allowed_change), after.erase(allowed_change);
    EXPECT_FALSE(result.process.timed_out);
    EXPECT_TRUE(result.process.exit_code == 0 || result.process.exit_code == 1)
        << "exit " << result.process.exit_code << "\n"
        << result.process.err.substr(0, 2000);
    EXPECT_EQ(HostileRun::Differences(before, after), "");
    EXPECT_THAT(run_.StrayEntries(), testing::IsEmpty());
    return result;
  }
  BoundedResult CheckedJob(const std::string& url, const Limits& limits = {}) {
    return Checked([&] { return run_.PrintJob(url, limits); });
  }

  static const TestEnv& Env() {
    static const TestEnv env = TestEnv::Load();
    return env;
  }

  HostileRun run_;
};

}  // namespace korvalen::test
