// The working folder of a run on Linux: what the contract of every system does not say
// (run_folder_contract_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "contract/run_folder_fixture.h"
#include "platform/child_process.h"
#include "platform/linux/linux_process_group_journal.h"
#include "platform/linux/linux_unique_fd.h"
#include "platform/run_folder.h"
#include "support/child_commands.h"
#include "support/read_to_end.h"
#include "support/temp_dir.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;

// A folder that only looks like a run's is passed over, and the start goes on to the folders after it.
TEST_F(RunFolderTest, AJournalThatIsNoFileHoldsUpNoStart) {
  test::RunKilledRun("printer\tkilled");
  fs::create_directory(Private() / "run-fifo");
  fs::permissions(Private() / "run-fifo", fs::perms::owner_all);
  ASSERT_EQ(::mkfifo((Private() / "run-fifo" / "journal").c_str(), 0600), 0);
  std::vector<std::string> undone;
  SweepEndedRuns([&](const std::string& entry) {
    undone.push_back(entry);
    return true;
  });
  EXPECT_EQ(undone, std::vector<std::string>{"printer\tkilled"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"run-fifo", "run-fifo/journal"}));
}

// A process group with a second process in it besides its leader, as the office suite's is.
struct StartedGroup {
  ChildProcess leader;
  ProcessId member = 0;
};

StartedGroup StartGroup() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  ChildOptions options;
  options.output = write_end.get();
  StartedGroup group;
  group.leader =
      ChildProcess({"/bin/sh", "-c", "sleep 600 >/dev/null & echo $!; exec sleep 600 >/dev/null"}, options);
  write_end.Reset(-1);
  group.member = std::stoll(
      test::ReadToEnd(read_end.get(), std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  return group;
}

// Running, not ended: a process that has ended stays a zombie until its parent (or init) reaps it.
bool Running(ProcessId pid) {
  std::string stat;
  try {
    stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return false;
  }
  return stat.find(") Z ") == std::string::npos;
}

// What a killed run started still runs and may write into its folder: the next start ends it before the
// folder goes. A group whose leader's number now belongs to a process started later is not the run's.
TEST_F(RunFolderTest, TheNextStartEndsWhatAKilledRunLeftRunning) {
  StartedGroup left = StartGroup();
  StartedGroup other = StartGroup();
  test::RunKilledRun(ProcessGroupEntry(left.leader.Pid()));
  const std::string entry = ProcessGroupEntry(other.leader.Pid());
  const std::size_t start = entry.rfind('\t') + 1;
  test::RunKilledRun(entry.substr(0, start) + std::to_string(std::stoull(entry.substr(start)) + 1));
  ASSERT_TRUE(Running(left.member) && Running(other.member));

  std::vector<std::string> undone;
  SweepEndedRuns([&](const std::string& change) {
    undone.push_back(change);
    return true;
  });
  EXPECT_EQ(undone, std::vector<std::string>{}) << "the sweep ends process groups itself";
  const std::optional<ChildExit> ended = left.leader.Wait(std::chrono::milliseconds(0));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->signal, SIGKILL);
  EXPECT_FALSE(Running(left.member));
  EXPECT_FALSE(other.leader.Wait(std::chrono::milliseconds(0))) << "another group was killed";
  EXPECT_TRUE(Running(other.member));
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvalen::platform
