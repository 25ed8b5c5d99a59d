// Device paths: a real FIFO with a reader, devices the user listed, and paths that must be refused.
#include "rawout/port_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fifo_reader.h"
#include "support/pty_pair.h"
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

}  // namespace
}  // namespace korvalen::rawout
