// Device paths: a real FIFO with a reader, devices the user listed, and paths that must be refused.
#include "rawout/port_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/linux/linux_unique_fd.h"
#include "support/fifo_reader.h"
#include "support/pty_pair.h"
#include "support/read_to_end.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using test::RecordingUi;
using test::TempDir;

TEST(PrintToPort, WritesEachCopyToAFifo) {
  TempDir dir;
  test::FifoReader fifo(dir / "printer");
  std::string label = "^XA^FO50,50^FDHello^FS^XZ" + std::string(200000, 'x');  // more than a pipe holds
  RecordingUi ui;
  EXPECT_TRUE(PrintToPort(ui.ui(), fifo.path(), "PCC=2|" + label));
  std::string out = fifo.Received();
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(out.size(), 2 * label.size());
  EXPECT_TRUE(out == label + label) << "the copies differ from the label";
}

ListedDevices PortPaths(std::vector<std::string> paths) {
  return {{}, [paths] { return paths; }};
}

// A character device is written only when it is a printer, a serial port or listed by the user: anything
// else may be another program's terminal.
TEST(PrintToPort, OnlyPrinterDevicesAndListedDevicesAreWritten) {
  TempDir dir;
  test::PtyPair terminal(dir / "terminal");
  const std::string name = terminal.terminal().string();
  for (const std::string& path : {std::string("/dev/null"), name, std::string("/dev/tty")}) {
    RecordingUi ui;
    EXPECT_FALSE(PrintToPort(ui.ui(), path, "\x1b]0;typed into a terminal\x07")) << path;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
  }
  EXPECT_EQ(terminal.Received(), "") << "the terminal received bytes";

  const ListedDevices listed = PortPaths({"/dev/null", name});
  for (const std::string& path : {std::string("/dev/null"), name}) {
    RecordingUi ui;
    EXPECT_TRUE(PrintToPort(ui.ui(), path, "raw bytes", listed)) << path;
    EXPECT_TRUE(ui.shown().empty());
  }
}

// Data the device did not take is lost: that is an error, not a success.
TEST(PrintToPort, AFailedWriteIsReportedWithTheSystemsReason) {
  RecordingUi ui;
  EXPECT_FALSE(PrintToPort(ui.ui(), "/dev/full", "PCC=3|label", PortPaths({"/dev/full"})));
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Could not print to port \"/dev/full\".\r\nError: 28 - No space "
                                     "left on device"});
}

TEST(PrintToPort, RefusesEverythingButDevicesAndFifos) {
  TempDir dir;
  test::WriteFile(dir / "precious.txt", "keep me");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "no-reader").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "precious.txt", dir / "link");
  for (const std::string& path :
       {(dir / "precious.txt").string(), (dir / "folder").string(), (dir / "link").string(),
        (dir / "missing").string(), std::string("LPT1"), (dir / "no-reader").string()}) {
    RecordingUi ui;
    EXPECT_FALSE(PrintToPort(ui.ui(), path, "PCC=2|overwritten"));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
  }
  EXPECT_EQ(test::ReadFile(dir / "precious.txt"), "keep me");
}

struct Pipe {
  platform::UniqueFd read;
  platform::UniqueFd write;
};

Pipe MakePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  return {platform::UniqueFd(ends[0]), platform::UniqueFd(ends[1])};
}

// Another program's standard input and output are pipes with paths of their own in /proc: a job must never
// reach them, whichever end the path names.
TEST(PrintToPort, PipesOfAnotherProgramAreRefused) {
  Pipe input = MakePipe();
  Pipe output = MakePipe();
  platform::ChildOptions options;
  options.input = input.read.get();
  options.output = output.write.get();
  platform::ChildProcess cat({"/bin/cat"}, options);
  input.read.Reset(-1);
  output.write.Reset(-1);
  const std::string proc = "/proc/" + std::to_string(cat.Pid()) + "/fd/";
  for (const std::string& path : {proc + "0", proc + "1", "/dev/fd/" + std::to_string(input.write.get())}) {
    RecordingUi ui;
    EXPECT_FALSE(PrintToPort(ui.ui(), path, "typed into another program\n")) << path;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
  }
  input.write.Reset(-1);  // cat ends at the end of its input
  EXPECT_EQ(test::ReadToEnd(output.read.get(), std::chrono::steady_clock::now() + std::chrono::seconds(30)),
            "")
      << "the other program received the job";
}

// What makes a FIFO a printer is its name in a file system, not the path that leads to it.
TEST(PrintToPort, AFifoIsWrittenThroughAnyPathWhileItHasAName) {
  TempDir dir;
  const auto fifo = dir / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  platform::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  const std::string path = "/proc/self/fd/" + std::to_string(reader.get());
  RecordingUi ui;
  EXPECT_TRUE(PrintToPort(ui.ui(), path, "label"));
  char buffer[16] = {};
  EXPECT_EQ(::read(reader.get(), buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer), "label");

  std::filesystem::remove(fifo);
  RecordingUi removed;
  EXPECT_FALSE(PrintToPort(removed.ui(), path, "label"));
  EXPECT_EQ(removed.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
}

}  // namespace
}  // namespace korvalen::rawout
