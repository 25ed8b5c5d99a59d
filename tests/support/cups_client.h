#pragma once

#include <filesystem>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {

// libcups of this test process pointed at the shared cupsd, with a home of its own so that the saved options
// and default printer the tests change stay private: CUPS_SERVER and HOME are set for as long as the object
// lives. libcups reads both once, at its first use in the process; make the object before that.
class CupsClient {
 public:
  CupsClient();
  CupsClient(const CupsClient&) = delete;
  CupsClient& operator=(const CupsClient&) = delete;

  const TestEnv& env() const { return env_; }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  TestEnv env_;
  TempDir home_;
  ScopedEnv variables_;
};

}  // namespace korvalen::test
