#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/thrown_message.h"
#include "support/tool_run.h"

namespace korvalen::printer::test {

// Tests that talk to the shared cupsd from this process: libcups is pointed at it, and the process gets a
// home of its own, so the saved options and default printer the tests change stay private.
class CupsTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static const korvalen::test::TestEnv& Env();
  static std::filesystem::path Home();
  // Runs a CUPS client program (lpadmin, lpoptions, lpstat) against the shared cupsd with this home.
  static korvalen::test::ToolResult Cups(const std::vector<std::string>& argv);

 protected:
  // Starts each test without the saved options an earlier test of this process left.
  void SetUp() override;
};

// A queue made for one test, deleted when the test ends. Its device is the capture backend writing into a
// folder of its own.
class TestQueue {
 public:
  // `model` is "raw" or the path of a PPD file; `extra` goes to lpadmin as it is.
  TestQueue(std::string name, const std::string& model, const std::vector<std::string>& extra = {});
  ~TestQueue();
  TestQueue(const TestQueue&) = delete;
  TestQueue& operator=(const TestQueue&) = delete;

  const std::string& name() const { return name_; }
  const std::filesystem::path& capture() const { return capture_; }
  bool created() const { return created_; }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  korvalen::test::TempDir folder_;
  std::filesystem::path capture_;
  bool created_ = false;
  std::string error_;
};

// A copy of the office PPD with extra lines, for queues that must differ from the shared one.
std::filesystem::path OfficePpdWith(const korvalen::test::TempDir& dir, const std::string& extra_lines);

// The text pdftotext finds in a PDF, and pdfinfo's page size line ("612 x 792 pts (letter)").
std::string PdfText(const std::filesystem::path& pdf);
std::string PdfPageSize(const std::filesystem::path& pdf, int page = 1);

using korvalen::test::ThrownMessage;

}  // namespace korvalen::printer::test
