// tests/windows/tools/wine-run.sh, which starts every program of the Windows build under Wine: a program that
// cannot start says why, and the desktop keeper is not mistaken for another process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

using testing::HasSubstr;

class WineRun : public testing::Test {
 protected:
  ProcessResult Run(const std::string& program) {
    ProcessOptions options;
    options.env = BaseEnvironment();
    options.timeout = std::chrono::seconds(120);
    return RunProcess({tool_[0], tool_[1], program}, options);
  }
  std::filesystem::path Folder() const { return tool_[1]; }

  // A tool of the build with nothing to do: without arguments it only says how it is used.
  const std::vector<std::string> tool_ = WindowsToolCommand("korvalen-trust-ca.exe");
};

// A program whose DLL is missing ends before its first instruction with no word of its own; what Wine said
// is in the run's log, whose end follows on standard error.
TEST_F(WineRun, AProgramThatCannotStartShowsTheEndOfItsWineLog) {
  TempDir temp;
  std::string bytes = ReadFile(tool_[2]);
  const std::string wanted = "CRYPT32.dll";
  auto at = std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end(),
                        [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  ASSERT_NE(at, bytes.end()) << "the tool imports no " << wanted;
  std::copy_n(std::string("CRYPT99.dll").begin(), wanted.size(), at);
  WriteFile(temp / "no-dll.exe", bytes);

  const ProcessResult run = Run((temp / "no-dll.exe").string());
  EXPECT_GT(run.exit_code, 2);
  EXPECT_THAT(run.err,
              HasSubstr("wine-run.sh: no-dll.exe ended with status " + std::to_string(run.exit_code)));
  EXPECT_THAT(run.err, HasSubstr("err:module:import_dll Library CRYPT99.dll"));
  std::smatch log;
  ASSERT_TRUE(std::regex_search(run.err, log, std::regex("the end of its Wine log ([^\n]*):\n"))) << run.err;
  EXPECT_THAT(ReadFile(log[1].str()), HasSubstr("err:module:import_dll Library CRYPT99.dll"));
}

// The keeper recorded for the desktop must be one: a zombie that the system has not reaped yet, or another
// process with its number, answers kill -0 as well, and then no keeper held the desktop.
TEST_F(WineRun, StartsAKeeperWhenTheRecordedOneIsNoLongerAKeeper) {
  ASSERT_EQ(Run(tool_[2]).exit_code, 2) << "the server and a keeper are up";
  BackgroundProcess other({"sleep", "600"}, BaseEnvironment());
  BackgroundProcess ended({"true"}, BaseEnvironment());
  const std::string zombie = "/proc/" + std::to_string(ended.pid()) + "/stat";
  WaitUntil([&] { return ReadFile(zombie).find(") Z ") != std::string::npos; }, std::chrono::seconds(10),
            "the unreaped child to end");
  const struct Case {
    const char* name;
    long pid;
  } cases[] = {{"another process", static_cast<long>(other.pid())},
               {"an ended keeper that is not reaped yet", static_cast<long>(ended.pid())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Folder() / "keeper", std::to_string(c.pid) + " " + std::to_string(std::time(nullptr)) + "\n");
    std::filesystem::remove(Folder() / "keeper.ready");
    EXPECT_EQ(Run(tool_[2]).exit_code, 2);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "keeper.ready")) << "no keeper was started";
  }
}

}  // namespace
}  // namespace korvalen::test
