// The working folder of a run: what it leaves when it ends, and what the next start does with the folders
// of runs that are alive, ended or killed.
#include "platform/run_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/child_process.h"
#include "platform/linux/linux_process_group_journal.h"
#include "platform/linux/linux_unique_fd.h"
#include "support/read_to_end.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;

class RunFolderTest : public testing::Test {
 protected:
  RunFolderTest() { env_.Set("TMPDIR", temp_.path()); }

  fs::path Private() const { return temp_ / ("korvalen-" + std::to_string(::geteuid())); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(Private()))
      names.push_back(entry.path().lexically_relative(Private()).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A run that is killed: a child makes its folder, journals a change and dies without tidying up.
  void KilledRun(const std::string& undo) const {
    const pid_t child = ::fork();
    if (child == 0) {
      RunFolder* run = new RunFolder();  // never destroyed: the process ends as a killed one would
      test::WriteFile(run->Path() / "job.wtxt", "left behind");
      run->Journal(undo);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  test::TempDir temp_;
  test::ScopedEnv env_;
};

TEST_F(RunFolderTest, ARunTakesAwayAllButItsKeptFiles) {
  fs::path kept;
  {
    RunFolder run;
    EXPECT_EQ(run.Path().parent_path(), Private());
    fs::create_directories(run.Path() / "ZELT5-1.dir");
    test::WriteFile(run.Path() / "ZELT5-1", "zip");
    test::WriteFile(run.Path() / "ZELT5-1.dir" / "a.wtxt", "printed");
    kept = run.Path() / "ZELT5-1.dir" / "bDEL=F.wtxt";
    test::WriteFile(kept, "kept");
    run.Keep(kept);
    RunFolder other;
    EXPECT_NE(other.Path(), run.Path());
  }
  const std::string run_name = kept.parent_path().parent_path().filename().string();
  EXPECT_EQ(Entries(), (std::vector<std::string>{run_name, run_name + "/ZELT5-1.dir",
                                                 run_name + "/ZELT5-1.dir/bDEL=F.wtxt"}));
  SweepEndedRuns([](const std::string&) { return true; });
  EXPECT_EQ(test::ReadFile(kept), "kept") << "kept files are no leftovers";
}

TEST_F(RunFolderTest, TheNextStartUndoesAKilledRunAndLeavesLiveOnesAlone) {
  RunFolder live;
  live.Journal("live change");
  KilledRun("duplex\t1\toffice");
  std::vector<std::string> undone;
  bool reachable = false;
  const auto undo = [&](const std::string& entry) {
    undone.push_back(entry);
    return reachable;
  };
  SweepEndedRuns(undo);
  EXPECT_EQ(undone, std::vector<std::string>{"duplex\t1\toffice"});
  EXPECT_EQ(Entries().size(), 5u) << "a change that could not be put right keeps its folder for later";

  reachable = true;
  SweepEndedRuns(undo);
  EXPECT_EQ(undone.size(), 2u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{live.Path().filename().string(),
                                                 live.Path().filename().string() + "/journal"}));
}

// A folder that only looks like a run's is passed over, and the start goes on to the folders after it.
TEST_F(RunFolderTest, AJournalThatIsNoFileHoldsUpNoStart) {
  KilledRun("printer\tkilled");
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
  KilledRun(ProcessGroupEntry(left.leader.Pid()));
  const std::string entry = ProcessGroupEntry(other.leader.Pid());
  const std::size_t start = entry.rfind('\t') + 1;
  KilledRun(entry.substr(0, start) + std::to_string(std::stoull(entry.substr(start)) + 1));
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
