// The working folder of a run on every system: what it leaves when it ends, and what the next start does
// with the folders of runs that are alive, ended or killed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/run_folder_fixture.h"
#include "platform/run_folder.h"
#include "support/child_commands.h"
#include "support/temp_dir.h"
#include "support/temp_root.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;

TEST_F(RunFolderTest, ARunTakesAwayAllButItsKeptFiles) {
  fs::path kept;
  {
    RunFolder run;
    EXPECT_EQ(run.Path().parent_path(), Private());
    EXPECT_TRUE(test::IsOwnFolder(run.Path()));
    fs::create_directories(run.Path() / "ZELT5-1.dir" / "deeper");
    test::WriteFile(run.Path() / "ZELT5-1", "zip");
    test::WriteFile(run.Path() / "ZELT5-1.dir" / "a.wtxt", "printed");
    test::WriteFile(run.Path() / "ZELT5-1.dir" / "deeper" / "b.wtxt", "printed");
    // Windows does not delete a read-only file until that attribute is taken off, so the cleanup
    // has to deal with it.
    test::MakeReadOnly(run.Path() / "ZELT5-1");
    kept = run.Path() / "ZELT5-1.dir" / "bDEL=F.wtxt";
    test::WriteFile(kept, "kept");
    run.Keep(kept);
    // A second run in the same process gets a folder of its own. It keeps nothing, so the list
    // below must not show it.
    RunFolder other;
    EXPECT_NE(other.Path(), run.Path());
  }
  // The run is gone, so its name is taken from the kept path: two levels up from the file, past
  // ZELT5-1.dir.
  const std::string run_name = kept.parent_path().parent_path().filename().string();
  // The kept file and the folders that lead to it are all that stays; the marks of a live run are
  // gone too.
  EXPECT_EQ(Entries(), (std::vector<std::string>{run_name, run_name + "/ZELT5-1.dir",
                                                 run_name + "/ZELT5-1.dir/bDEL=F.wtxt"}));
  SweepEndedRuns([](const std::string&) { return true; });
  EXPECT_EQ(test::ReadFile(kept), "kept") << "kept files are no leftovers";
}

TEST_F(RunFolderTest, TheNextStartUndoesAKilledRunAndLeavesLiveOnesAlone) {
  RunFolder live;
  // A live run with an open change: if the sweep took it for an ended one, this entry would turn
  // up in the list of undone ones.
  live.Journal("live change");
  test::RunKilledRun("duplex\t1\toffice");
  std::vector<std::string> undone;
  bool reachable = false;
  const auto undo = [&](const std::string& entry) {
    undone.push_back(entry);
    // The answer decides what becomes of the folder: false keeps it and its entry for a later
    // sweep, true lets it go.
    return reachable;
  };
  SweepEndedRuns(undo);
  EXPECT_EQ(undone, std::vector<std::string>{"duplex\t1\toffice"});
  // Both folders with their marks, and the killed run's job file.
  EXPECT_EQ(Entries().size(), 2 * LiveFolder("").size() + 1)
      << "a change that could not be put right keeps its folder for later";

  reachable = true;
  // The same entry is offered a second time, which makes two calls in all. This time it succeeds,
  // and only the live run's folder with its marks is left.
  SweepEndedRuns(undo);
  EXPECT_EQ(undone.size(), 2u);
  EXPECT_EQ(Entries(), LiveFolder(live.Path().filename().string()));
}

TEST_F(RunFolderTest, AChangeARunCouldNotPutRightIsUndoneAtTheNextStart) {
  {
    RunFolder run;
    // Journal returns what Undone needs to strike the entry out again. The next entry stays open,
    // so the folder outlives its run.
    run.Undone(run.Journal("put right"));
    run.Journal("printer offline");
  }
  std::vector<std::string> undone;
  SweepEndedRuns([&](const std::string& entry) {
    undone.push_back(entry);
    return true;
  });
  EXPECT_EQ(undone, std::vector<std::string>{"printer offline"});
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvalen::platform
