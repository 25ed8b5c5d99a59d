// Child processes on every system: what the child gets, how it ended, and that nothing it started outlives
// its owner. What the children do is each system's own program (support/child_commands.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_process.h"
#include "support/child_commands.h"
#include "support/native_pipe.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A part counts only when a separator ends it, so text after the last separator is dropped.
// "a\0\0b\0" split at the zero byte gives "a", "" and "b": empty parts stay, and the closing
// separator adds none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  return parts;
}

TEST(ChildProcess, WaitTellsHowTheChildEnded) {
  for (const test::ChildEnd& c : test::ChildEnds()) {
    const std::string what = c.command.back();
    ChildProcess child(c.command);
    EXPECT_GT(child.Pid(), 0);
    // The minute is a limit, not a pause. An empty result means the child had not ended by then,
    // so it is asserted before the exit is read.
    const std::optional<ChildExit> ended = child.Wait(seconds(60));
    ASSERT_TRUE(ended) << what;
    EXPECT_EQ(ended->code, c.code) << what;
    EXPECT_EQ(ended->signal, c.signal) << what;
    EXPECT_TRUE(child.Started()) << "an ended child is reaped with its group, by its owner";
    // Waiting for the end does not release the child; Kill does, even for one that ended by
    // itself. Afterwards the object holds no process: no pid, and nothing to wait for, although an
    // exit was reported before.
    child.Kill();
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.Pid(), -1);
    EXPECT_FALSE(child.Wait(milliseconds(0)));
  }
}

TEST(ChildProcess, EndsEverythingItsChildStartedWhenItGoes) {
  // The second: the child is gone, the program it started is not; the group is still ended with the owner.
  for (const bool leader_ends_first : {false, true}) {
    // The pipe shows who is still alive: its reader sees the end only when each copy of the write
    // end is closed, and the processes of the group hold such copies.
    test::NativePipe pipe;
    {
      ChildOptions options;
      options.output = pipe.WriteEnd();
      // The flag is the reverse of the loop's: true makes the child stay with the program it
      // started, false lets it end at once with code 0.
      ChildProcess child(test::SleeperStartingChild(!leader_ends_first), options);
      // Our own copy has to go once the child has its own, or the last Read below would never see
      // the end.
      pipe.CloseWrite();
      // Waiting for this line makes sure the group is running before its owner goes. Without it
      // the child could be ended before it had started anything, and the test would prove nothing.
      ASSERT_EQ(pipe.Read(/*until_line=*/true), "started\n") << leader_ends_first;
      if (leader_ends_first) {
        const std::optional<ChildExit> ended = child.Wait(seconds(60));
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->code, 0);
      } else {
        // A wait of zero only asks: the child is still running, so there is no exit to tell.
        EXPECT_FALSE(child.Wait(milliseconds(0)));
      }
    }
    // The owner is gone here and "started\n" was read above, so an empty text up to the end means
    // that no process is left to hold the pipe.
    EXPECT_EQ(pipe.Read(), "") << leader_ends_first << ": a process of the group still holds the pipe";
  }
}

TEST(ChildProcess, GetsItsArgumentsAsGivenWithoutAShell) {
  // On Windows the arguments travel as one command line, where backslashes are plain unless a
  // quote follows them. For a\\"b both backslashes are doubled and the quote gets one more, five
  // in all. The list covers such runs before a quote, at the end and before a blank, as well as
  // the empty argument, which is lost without quotes.
  const std::vector<std::string> arguments = {
      "plain",
      "",
      "two words",
      "tab\there",
      "say \"hi\"",
      "\"",
      "C:\\folder\\",
      "end space\\ ",
      "\\\"",
      "a\\\\\"b",
      "\\\\\\",
      "a\\b\\\\c",
      "new\nline",
      "%PATH% & | < > ^",
      "it's; $(not run)",
      "\xc3\xbc \xe2\x82\xac",
      "'single'",
  };
  // The program's name with a blank in it is split from the arguments by its own rules.
  test::TempDir temp;
  const fs::path copy = temp.path() / "with blank" / ("copy of " + test::EchoProgram().filename().string());
  fs::create_directories(copy.parent_path());
  fs::copy_file(test::EchoProgram(), copy);
  for (const fs::path& program : {test::EchoProgram(), copy}) {
    test::NativePipe pipe;
    ChildOptions options;
    options.output = pipe.WriteEnd();
    std::vector<std::string> argv = test::EchoArgumentsChild(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child(argv, options);
    pipe.CloseWrite();
    // The arguments come back divided by zero bytes, the one byte an argument cannot hold, so
    // blanks, quotes and line breaks in them stay unambiguous.
    const std::optional<std::string> echoed = pipe.Read();
    ASSERT_TRUE(echoed) << program;
    EXPECT_EQ(Split(*echoed, '\0'), arguments) << program;
  }
}

TEST(ChildProcess, GetsTheWholeEnvironmentItIsGivenOrOurs) {
  test::ScopedEnv ours;
  ours.Set("KORVALEN_PARENT_ONLY", "1");
  // The value "a=b" checks that only the first equals sign divides name from value.
  const std::map<std::string, std::string> given = {
      {"GREETING", "hello"}, {"alpha", "\xc3\xbc"}, {"Zeta", "a=b"}};
  for (const bool give : {true, false}) {
    test::NativePipe pipe;
    ChildOptions options;
    options.output = pipe.WriteEnd();
    // Options left without an environment mean that the child inherits ours; a given one replaces
    // it and is not merged with it.
    if (give) options.environment = given;
    ChildProcess child(test::EchoEnvironmentChild(), options);
    pipe.CloseWrite();
    const std::optional<std::string> echoed = pipe.Read();
    ASSERT_TRUE(echoed);
    const std::vector<std::string> entries = Split(*echoed, '\0');
    // The index of an entry, or the number of entries when it is absent. So "less than missing"
    // below means present, and two indexes compare the order.
    const auto position = [&](const std::string& entry) {
      return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    const auto missing = static_cast<std::ptrdiff_t>(entries.size());
    if (give) {
      EXPECT_EQ(position("KORVALEN_PARENT_ONLY=1"), missing) << "nothing of ours leaks in";
      for (const auto& [name, value] : given) EXPECT_LT(position(name + "=" + value), missing) << name;
      // The map sorts by bytes and yields GREETING, Zeta, alpha, since capitals come before small
      // letters. The order expected here is alpha, GREETING, Zeta, so passing the map on as it
      // stands would fail.
      if (test::kEnvironmentInNameOrder) {
        // In the order the system keeps: by name, without regard to case. (Wine adds its own after them.)
        EXPECT_LT(position("alpha=\xc3\xbc"), position("GREETING=hello"));
        EXPECT_LT(position("GREETING=hello"), position("Zeta=a=b"));
      }
    } else {
      EXPECT_LT(position("KORVALEN_PARENT_ONLY=1"), missing);
    }
  }
}

TEST(ChildProcess, ConnectsTheStandardStreamsItIsGiven) {
  // The second case gives no input at all: the child must then find an empty input that ends at
  // once.
  const struct {
    bool input_from_pipe;
    const char* expected;
  } cases[] = {{true, "to the child"}, {false, ""}};
  for (const auto& c : cases) {
    test::NativePipe input;
    test::NativePipe error;
    ChildOptions options;
    if (c.input_from_pipe) options.input = input.ReadEnd();
    options.error = error.WriteEnd();
    ChildProcess child(test::InputToErrorChild(), options);
    error.CloseWrite();
    input.CloseRead();
    // Without the child as a reader nothing may be written: the read end is already closed, and
    // the write would meet a broken pipe.
    if (c.input_from_pipe) input.Write("to the child");
    // This is the end of input for the child. If it came after the Read below, a child that copies
    // until the end would wait for us while we wait for it.
    input.CloseWrite();
    EXPECT_EQ(error.Read(), c.expected);
    const std::optional<ChildExit> ended = child.Wait(seconds(60));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->code, 0);
  }
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsReportedWithTheReason) {
  const test::MissingProgram missing = test::MissingProgramOfThisSystem();
  try {
    ChildProcess child({missing.path});
    FAIL() << "started";
  } catch (const std::system_error& error) {
    const std::string prefix = "Cannot start " + missing.path + ": ";
    EXPECT_TRUE(std::string_view(error.what()).starts_with(prefix)) << error.what();
    // The system's wording is compared only where the support code knows it; the prefix and the
    // error code are checked in each case.
    if (missing.reason) {
      EXPECT_EQ(error.what(), prefix + *missing.reason);
    }
    EXPECT_EQ(error.code().value(), missing.code);
  }
  EXPECT_THROW(ChildProcess{test::ChildWithoutFolder()}, std::system_error) << "no PATH search unless asked";
}

}  // namespace
}  // namespace korvalen::platform
