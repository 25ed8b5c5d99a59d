// The working folder of a run: what it leaves when it ends, and what the next start does with the folders
// of runs that are alive, ended or killed.
#include "platform/run_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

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

}  // namespace
}  // namespace korvalen::platform
