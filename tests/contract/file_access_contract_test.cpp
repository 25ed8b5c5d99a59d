// The small files the program reads and writes for itself on every system (settings, keys, logs, the files of
// a run): read only when they are regular files, written whole or not at all, made for this user alone, and
// never through a link in their place. How a file is closed to others and what links and waiting files a
// system has are each system's own (support/own_files.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/own_file.h"
#include "support/own_files.h"
#include "support/system_texts.h"
#include "support/temp_dir.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;

// The system lists a folder in no fixed order, so the names are sorted to be compared. Subfolders
// are named but not entered.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectClosedToOthers(const fs::path& path) {
  // Empty means that this system cannot tell, and nothing is checked then; only a definite false
  // fails.
  const std::optional<bool> closed = test::ClosedToOthers(path);
  if (closed) {
    EXPECT_TRUE(*closed) << path;
  }
}

TEST(ReadRegularFile, ReadsARegularFileOfAtMostTheSizeGiven) {
  test::TempDir temp;
  // The length is given because a plain literal would stop at the zero byte: 6 + 1 + 5 = 12 bytes.
  // The limit below is also 12, so a file of exactly the greatest size is still read.
  test::WriteFile(temp / "key", std::string("secret\0bytes", 12));
  std::string text = "old";
  ReadRegularFile(temp / "key", 12, text);
  EXPECT_EQ(text, std::string("secret\0bytes", 12));
  test::WriteFile(temp / "empty", "");
  // An empty file is no error. The text of the read before must be gone, as the content replaces
  // what the string held.
  ReadRegularFile(temp / "empty", 12, text);
  EXPECT_EQ(text, "");
}

TEST(ReadRegularFile, TellsWhyAFileCannotBeRead) {
  test::TempDir temp;
  test::WriteFile(temp / "key", "secret");
  fs::create_directory(temp / "folder");
  std::string missing_text = test::MissingFileText();
  // The reason in the error comes without the full stop that ends the system's own text.
  missing_text.pop_back();  // the full stop
  // The limit of 5 is one less than the six bytes of "secret", the smallest excess there can be.
  // An empty reason is expected as such for the problems we find ourselves, but for a missing file
  // it means that the wording is left open.
  const struct {
    fs::path file;
    std::size_t max_bytes;
    FileProblem problem;
    std::string reason;
  } cases[] = {
      {temp / "missing", 100, FileProblem::kMissing, missing_text},
      {temp / "missing" / "key", 100, FileProblem::kMissing, ""},
      {temp / "key", 5, FileProblem::kTooLarge, ""},
      {temp / "folder", 100, FileProblem::kNotRegular, ""},
  };
  for (const auto& c : cases) {
    std::string text;
    try {
      ReadRegularFile(c.file, c.max_bytes, text);
      ADD_FAILURE() << c.file << " was read";
    } catch (const FileReadError& error) {
      EXPECT_EQ(error.problem(), c.problem) << c.file;
      // Skips only the file below a missing folder: its problem is checked, its text is not. For
      // the file too large and for the folder the reason really has to be empty.
      if (!c.reason.empty() || c.problem != FileProblem::kMissing) {
        EXPECT_EQ(error.what(), c.reason) << c.file;
      }
    }
    EXPECT_EQ(text, "") << c.file << ": nothing of a refused file is kept";
  }
}

// A FIFO in the file's place has no writer: opening it to read would wait for good.
TEST(ReadRegularFile, RefusesAFileItWouldWaitOnWithoutWaiting) {
  test::TempDir temp;
  for (const fs::path& file : test::MakeWaitingNonFiles(temp.path())) {
    std::string text;
    try {
      // A read that waited would hang the test here rather than fail it.
      ReadRegularFile(file, 100, text);
      ADD_FAILURE() << file << " was read";
    } catch (const FileReadError& error) {
      EXPECT_EQ(error.problem(), FileProblem::kNotRegular) << file;
    }
  }
}

TEST(ReplaceFileAtomically, PutsTheWholeNewFileInPlaceForThisUserAlone) {
  test::TempDir temp;
  ReplaceFileAtomically(temp / "settings.xml", "first");
  EXPECT_EQ(test::ReadFile(temp / "settings.xml"), "first");
  // The first call found no file and this one finds one: both ways have to end with the whole new
  // text.
  ReplaceFileAtomically(temp / "settings.xml", "second, longer");
  EXPECT_EQ(test::ReadFile(temp / "settings.xml"), "second, longer");
  ExpectClosedToOthers(temp / "settings.xml");
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"settings.xml"}) << "no file of the write is left";
}

TEST(ReplaceFileAtomically, AFailedWriteLeavesTheOldFileAndNothingElse) {
  test::TempDir temp;
  // A folder in the file's place cannot be replaced by a file.
  fs::create_directory(temp / "settings.xml");
  // With a file in it the folder is not empty, so it cannot be swapped for the new file, and its
  // content shows that the failed write left it alone.
  test::WriteFile(temp / "settings.xml" / "old", "old");
  EXPECT_THROW(ReplaceFileAtomically(temp / "settings.xml", "new"), std::runtime_error);
  EXPECT_EQ(test::ReadFile(temp / "settings.xml" / "old"), "old");
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"settings.xml"});
  try {
    ReplaceFileAtomically(temp / "missing" / "settings.xml", "new");
    ADD_FAILURE() << "written into a missing folder";
  } catch (const std::runtime_error& error) {
    // The wording is the system's, so the test asks only that there is some.
    EXPECT_NE(std::string(error.what()), "") << "the system's reason";
  }
}

TEST(AppendToLog, AppendsToALogOfThisUsersOwnAndNeverFails) {
  test::TempDir temp;
  AppendToLog(temp / "debug.log", "one\n");
  AppendToLog(temp / "debug.log", "two\n");
  EXPECT_EQ(test::ReadFile(temp / "debug.log"), "one\ntwo\n");
  ExpectClosedToOthers(temp / "debug.log");
  // A log that cannot be written is given up in silence: no exception, and no folder made for it.
  // The lost line is not reported to the caller.
  AppendToLog(temp / "missing" / "debug.log", "lost\n");
  EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST(AppendToLog, NeverFollowsALinkInTheLogsPlace) {
  test::TempDir temp;
  test::WriteFile(temp / "elsewhere", "theirs");
  if (!test::MakeFileLink(temp / "debug.log", temp / "elsewhere")) GTEST_SKIP() << "no link to tell apart";
  // The call reports nothing, so the untouched file behind the link is the only sign that the line
  // was not written through it.
  AppendToLog(temp / "debug.log", "planted\n");
  EXPECT_EQ(test::ReadFile(temp / "elsewhere"), "theirs");
}

TEST(MakeOwnFolder, MakesTheLastLevelForThisUserAndLeavesAnExistingOne) {
  test::TempDir temp;
  MakeOwnFolder(temp / "settings");
  EXPECT_TRUE(fs::is_directory(temp / "settings"));
  ExpectClosedToOthers(temp / "settings");
  test::WriteFile(temp / "settings" / "kept", "kept");
  // The second call must take the folder as it is; the file put into it shows that it was not
  // emptied or made anew.
  MakeOwnFolder(temp / "settings");
  EXPECT_EQ(test::ReadFile(temp / "settings" / "kept"), "kept");
  // Only the last level is made. With its parent missing the call returns without an exception, so
  // a caller learns of it only when it uses the folder.
  MakeOwnFolder(temp / "missing" / "settings");
  EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST(OwnFile, IsMadeAnewForThisUserAlone) {
  test::TempDir temp;
  { OwnFile file(temp / "fresh.prn"); }
  // Opening alone makes the file, even when nothing is ever written to it.
  EXPECT_EQ(test::ReadFile(temp / "fresh.prn"), "");
  ExpectClosedToOthers(temp / "fresh.prn");
  // The old text has 24 bytes and the new one 10, so without truncation 14 old bytes would follow
  // the new ones.
  test::WriteFile(temp / "page.prn", "an older and longer file");
  {
    OwnFile file(temp / "page.prn");
    file.Write("new ");
    // The length of 6 takes in the zero byte, which a plain literal would lose: what is written is
    // raw bytes, not text.
    file.Write(std::string("bytes\0", 6));
  }
  // Read after the block, when the file has been closed by its owner.
  EXPECT_EQ(test::ReadFile(temp / "page.prn"), std::string("new bytes\0", 10));
}

// A file of the same name that others could read is truncated, not made anew: it must be closed to them too.
TEST(OwnFile, AReplacedFileIsClosedToOthersToo) {
  test::TempDir temp;
  test::WriteFile(temp / "page.prn", "an older file");
  fs::permissions(temp / "page.prn", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
  // The check comes while the file is open and still empty: it has to be closed to others before
  // the first byte is written, not when it is finished.
  OwnFile file(temp / "page.prn");
  ExpectClosedToOthers(temp / "page.prn");
}

TEST(OwnFile, RefusesALinkInItsPlaceAndAMissingFolder) {
  test::TempDir temp;
  try {
    // This part stands before the link, because a system without links skips the rest of the test.
    OwnFile file(temp / "missing" / "page.prn");
    ADD_FAILURE() << "made in a missing folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()), "") << "the system's reason";
  }
  test::WriteFile(temp / "elsewhere", "theirs");
  if (!test::MakeFileLink(temp / "page.prn", temp / "elsewhere")) GTEST_SKIP() << "no link to tell apart";
  EXPECT_THROW(OwnFile(temp / "page.prn"), std::runtime_error);
  // The refusal has to come before any truncation, or the file behind the link would be empty by
  // now.
  EXPECT_EQ(test::ReadFile(temp / "elsewhere"), "theirs");
}

}  // namespace
}  // namespace korvalen::platform
