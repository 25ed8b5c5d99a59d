// Child processes in a group of their own: what the child gets, how it ended, and that nothing it started
// outlives its owner.
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/linux/linux_unique_fd.h"

namespace korvalen::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    read.Reset(fds[0]);
    write.Reset(fds[1]);
  }
};

// What is written to the pipe up to the end of the first line (`until_line`) or until every writer has
// gone; nothing when that has not come after a minute (a process that should have been ended keeps its end
// open).
std::optional<std::string> Read(const UniqueFd& fd, bool until_line = false) {
  std::string text;
  while (!until_line || text.find('\n') == std::string::npos) {
    pollfd poll_fd{fd.get(), POLLIN, 0};
    if (::poll(&poll_fd, 1, 60000) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t got = ::read(fd.get(), buffer, until_line ? 1 : sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

ChildProcess StartShell(const std::string& script, int output) {
  ChildOptions options;
  options.output = output;
  return ChildProcess({"/bin/sh", "-c", script}, options);
}

TEST(ChildProcess, EndsEverythingItsChildStartedWhenItGoes) {
  const struct {
    const char* script;
    bool leader_ends_first;
  } cases[] = {
      {"sleep 300 & echo started; exec sleep 300", false},
      // The leader is gone, the program it started is not: the group is still ended with the owner.
      {"sleep 300 & echo started; exit 0", true},
  };
  for (const auto& c : cases) {
    Pipe pipe;
    {
      ChildProcess child = StartShell(c.script, pipe.write.get());
      pipe.write.Reset();
      ASSERT_EQ(Read(pipe.read, /*until_line=*/true), "started\n") << c.script;
      if (c.leader_ends_first) {
        const std::optional<ChildExit> ended = child.Wait(seconds(60));
        ASSERT_TRUE(ended) << c.script;
        EXPECT_EQ(ended->code, 0) << c.script;
      } else {
        EXPECT_FALSE(child.Wait(milliseconds(0))) << c.script;
      }
    }
    EXPECT_EQ(Read(pipe.read), "") << c.script << ": a process of the group still holds the pipe";
  }
}

TEST(ChildProcess, WaitTellsHowTheChildEnded) {
  const struct {
    const char* script;
    int code;
    int signal;
  } cases[] = {
      {"exit 3", 3, 0},
      {"kill -9 $$", -1, SIGKILL},
  };
  for (const auto& c : cases) {
    ChildProcess child({"/bin/sh", "-c", c.script});
    const std::optional<ChildExit> ended = child.Wait(seconds(60));
    ASSERT_TRUE(ended) << c.script;
    EXPECT_EQ(ended->code, c.code) << c.script;
    EXPECT_EQ(ended->signal, c.signal) << c.script;
    EXPECT_TRUE(child.Started()) << "an ended child is reaped with its group, by its owner";
    child.Kill();
    EXPECT_FALSE(child.Started());
    EXPECT_FALSE(child.Wait(milliseconds(0)));
  }
}

TEST(ChildProcess, GetsItsArgumentsAndEnvironmentAsGivenWithoutAShell) {
  Pipe pipe;
  ChildOptions options;
  options.output = pipe.write.get();
  options.environment = {{"PATH", "/usr/bin:/bin"}, {"GREETING", "hello"}};
  options.search_path = true;
  ChildProcess child({"sh", "-c", "echo \"$GREETING\" \"$1\" \"$HOME\"", "sh", "it's; $(not run)"}, options);
  pipe.write.Reset();
  EXPECT_EQ(Read(pipe.read), "hello it's; $(not run) \n");
  ASSERT_TRUE(child.Wait(seconds(60)));
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsReportedWithTheReason) {
  try {
    ChildProcess child({"/nonexistent/program"});
    FAIL() << "started";
  } catch (const std::system_error& error) {
    EXPECT_STREQ(error.what(), "Cannot start /nonexistent/program: No such file or directory");
  }
  EXPECT_THROW(ChildProcess({"program"}), std::system_error) << "no PATH search unless asked";
}

}  // namespace
}  // namespace korvalen::platform
