// Device paths: a real FIFO with a reader, devices the user listed, and paths that must be refused.
#include "rawout/port_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>

#include <future>

#include "platform/unique_fd.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using test::RecordingUi;
using test::TempDir;

// Reads a FIFO, opened here so that a writer finds its reader, until the writer has come and gone.
std::future<std::string> ReadAll(const std::filesystem::path& fifo) {
  auto fd = std::make_shared<platform::UniqueFd>(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  return std::async(std::launch::async, [fd] {
    std::string bytes;
    char buffer[65536];
    pollfd ready = {fd->get(), POLLIN, 0};
    while (::poll(&ready, 1, 10000) > 0) {
      ssize_t n = ::read(fd->get(), buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, size_t(n));
      if (n == 0 && !bytes.empty()) break;  // before the writer came, an empty read means nothing
      if (n <= 0) usleep(1000);
    }
    return bytes;
  });
}

TEST(PrintToPort, WritesEachCopyToAFifo) {
  TempDir dir;
  auto fifo = dir / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto received = ReadAll(fifo);
  std::string label = "^XA^FO50,50^FDHello^FS^XZ" + std::string(200000, 'x');  // more than a pipe holds
  RecordingUi ui;
  EXPECT_TRUE(PrintToPort(ui.ui(), fifo, "PCC=2|" + label));
  std::string out = received.get();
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
  int controller = -1;
  int terminal = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&controller, &terminal, name, nullptr, nullptr), 0);
  const platform::UniqueFd own_controller(controller), own_terminal(terminal);
  for (const std::string& path : {std::string("/dev/null"), std::string(name), std::string("/dev/tty")}) {
    RecordingUi ui;
    EXPECT_FALSE(PrintToPort(ui.ui(), path, "\x1b]0;typed into a terminal\x07")) << path;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
  }
  char echoed[64];
  ASSERT_EQ(::fcntl(controller, F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(::read(controller, echoed, sizeof echoed), -1) << "the terminal received bytes";

  const ListedDevices listed = PortPaths({"/dev/null", name});
  for (const std::string& path : {std::string("/dev/null"), std::string(name)}) {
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

}  // namespace
}  // namespace korvalen::rawout
