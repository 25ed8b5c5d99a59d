// Device paths: a real FIFO with a reader, /dev/null, and paths that must be refused.
#include "rawout/port_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "platform/unique_fd.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using test::RecordingUi;
using test::TempDir;

// Reads a FIFO until every writer has gone.
std::future<std::string> ReadAll(const std::filesystem::path& fifo) {
  return std::async(std::launch::async, [fifo] {
    platform::UniqueFd fd(::open(fifo.c_str(), O_RDONLY));
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    return bytes;
  });
}

TEST(PrintToPort, WritesEachCopyToAFifo) {
  TempDir dir;
  auto fifo = dir / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto received = ReadAll(fifo);
  // The reader must be there before the non-blocking open.
  for (int i = 0; i < 100; ++i) {
    platform::UniqueFd probe(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    if (probe) break;
    usleep(10000);
  }
  std::string label = "^XA^FO50,50^FDHello^FS^XZ" + std::string(200000, 'x');  // more than a pipe holds
  RecordingUi ui;
  EXPECT_TRUE(PrintToPort(ui.ui(), fifo, "PCC=2|" + label));
  std::string out = received.get();
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(out, label + label);
}

TEST(PrintToPort, CharacterDevicesAreWritten) {
  RecordingUi ui;
  EXPECT_TRUE(PrintToPort(ui.ui(), "/dev/null", "raw bytes"));
  EXPECT_TRUE(ui.shown().empty());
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
