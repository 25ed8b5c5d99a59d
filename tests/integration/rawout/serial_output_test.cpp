// Serial ports: a real pty pair made by socat, listed through the "SerialPorts" setting.
#include "rawout/serial_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>

#include <cstdlib>
#include <thread>

#include "platform/unique_fd.h"
#include "rawout/serial_line.h"
#include "rawout/serial_ports.h"
#include "support/process.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using test::RecordingUi;

class SerialPair : public testing::Test {
 protected:
  void SetUp() override {
    port_ = (dir_ / "ttyPRINTER").string();
    other_end_ = (dir_ / "ttyHOST").string();
    socat_ = std::make_unique<test::BackgroundProcess>(
        std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + port_,
                                 "pty,raw,echo=0,link=" + other_end_},
        test::BaseEnvironment());
    for (int i = 0; i < 200 && !(std::filesystem::exists(port_) && std::filesystem::exists(other_end_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(other_end_)) << "socat made no pty pair";
    reader_.Reset(::open(other_end_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader_);
    listed_.serial_ports = [this] { return std::vector<std::string>{"/dev/ttyNONE", port_}; };
  }

  // Everything that arrives at the other end until it stays quiet for a moment.
  std::string Received() {
    std::string bytes;
    pollfd ready = {reader_.get(), POLLIN, 0};
    while (::poll(&ready, 1, 500) > 0) {
      char buffer[65536];
      ssize_t n = ::read(reader_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, size_t(n));
    }
    return bytes;
  }

  test::TempDir dir_;
  std::string port_, other_end_;
  ListedDevices listed_;
  std::unique_ptr<test::BackgroundProcess> socat_;
  platform::UniqueFd reader_;
};

TEST_F(SerialPair, SendsEveryCopyThroughThePort) {
  RecordingUi ui;
  std::string label = "^XA^FDserial^XZ\r\n";
  EXPECT_TRUE(PrintToSerialPort(ui.ui(), port_, SerialSettingsFromCodes(9600, 8, 0, 0, 1), "PCC=2|" + label,
                                listed_));
  EXPECT_TRUE(ui.shown().empty()) << ui.Texts()[0];
  EXPECT_EQ(Received(), label + label);
}

TEST_F(SerialPair, TheLineTakesEveryListedSpeedAndTheSettings) {
  platform::UniqueFd fd(::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(fd);
  for (int baud : {110, 9600, 14400, 56000, 128000, 256000, 921600}) {
    ConfigureSerialLine(fd.get(), SerialSettingsFromCodes(baud, 8, 2, 1, 2), port_);
    EXPECT_EQ(SerialLineSpeed(fd.get()), baud);
  }
  ConfigureSerialLine(fd.get(), SerialSettingsFromCodes(9601, 8, 0, 0, 1), port_);
  EXPECT_EQ(SerialLineSpeed(fd.get()), 110);
}

TEST_F(SerialPair, PortNamesCompareExactly) {
  EXPECT_TRUE(SerialPortExists(port_, listed_));
  std::string upper = port_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(SerialPortExists(upper, listed_));
  RecordingUi ui;
  EXPECT_FALSE(PrintToSerialPort(ui.ui(), upper, SerialSettings{}, "data", listed_));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"The specified COM port: " + upper + " does not exist."});
}

TEST_F(SerialPair, ABusyPortTimesOut) {
  platform::UniqueFd holder(::open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
  RecordingUi ui;
  EXPECT_FALSE(
      PrintToSerialPort(ui.ui(), port_, SerialSettings{}, "data", listed_, std::chrono::milliseconds(300)));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Timeout. Could not open port " + port_});
}

TEST_F(SerialPair, APrefixWithoutDigitsShowsItsMessage) {
  RecordingUi ui;
  EXPECT_FALSE(PrintToSerialPort(ui.ui(), port_, SerialSettings{}, "PCC=|label", listed_));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"'' is not a valid integer value"});
  EXPECT_EQ(Received(), "");
}

}  // namespace
}  // namespace korvalen::rawout
