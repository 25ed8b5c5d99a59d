// Serial ports: a real pty pair, listed through the "SerialPorts" setting.
#include "rawout/serial_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "platform/linux/linux_unique_fd.h"
#include "rawout/linux/linux_serial_line.h"
#include "rawout/serial_ports.h"
#include "support/pty_pair.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using test::RecordingUi;

class SerialPair : public testing::Test {
 protected:
  SerialPair() : port_((dir_ / "ttyPRINTER").string()), pty_(port_) {
    // Reads port_ through `this` at each call, so listed_ must not be used after the fixture is
    // gone.
    listed_.serial_ports = [this] { return std::vector<std::string>{"/dev/ttyNONE", port_}; };
  }

  // Everything the writers sent to the port, once they have closed it.
  std::string Received() { return pty_.Received(); }

  // The order matters: port_ is built from dir_ and pty_ from port_, and destruction in reverse
  // ends the pty before its folder.
  test::TempDir dir_;
  std::string port_;
  test::PtyPair pty_;
  ListedDevices listed_;
};

TEST_F(SerialPair, SendsEveryCopyThroughThePort) {
  RecordingUi ui;
  // The line end also checks the line mode: a terminal that still expanded "\n" to "\r\n" would
  // deliver "\r\r\n" and fail the comparison below.
  std::string label = "^XA^FDserial^XZ\r\n";
  EXPECT_TRUE(PrintToSerialPort(ui.ui(), port_, SerialSettingsFromCodes(9600, 8, 0, 0, 1), "PCC=2|" + label,
                                listed_));
  EXPECT_TRUE(ui.shown().empty()) << ui.Texts()[0];
  EXPECT_EQ(Received(), label + label);
}

TEST_F(SerialPair, TheLineTakesEveryListedSpeedAndTheSettings) {
  platform::UniqueFd fd(::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(fd);
  // 14400, 56000, 128000 and 256000 have no B constant in Linux termios, so reading them back
  // exactly shows that they were not rounded to a neighbouring standard speed.
  for (int baud : {110, 9600, 14400, 56000, 128000, 256000, 921600}) {
    ConfigureSerialLine(fd.get(), SerialSettingsFromCodes(baud, 8, 2, 1, 2), port_);
    EXPECT_EQ(SerialLineSpeed(fd.get()), baud);
  }
  // 9601 is not a listed speed and comes out as 110. The loop left the line at 921600, so 110
  // cannot be a leftover.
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
  // An flock belongs to the open file description, so this lock also conflicts with a second open
  // in the same process. The holder has to stay open until the print call has given up after 300
  // ms.
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
  RecordingUi ui;
  EXPECT_FALSE(
      PrintToSerialPort(ui.ui(), port_, SerialSettings{}, "data", listed_, std::chrono::milliseconds(300)));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Timeout. Could not open port " + port_});
}

// The quotes in the message are empty because no digits stand between "PCC=" and "|". The error is
// shown and false returned, where the network printer lets EConvertError reach its caller.
TEST_F(SerialPair, APrefixWithoutDigitsShowsItsMessage) {
  RecordingUi ui;
  EXPECT_FALSE(PrintToSerialPort(ui.ui(), port_, SerialSettings{}, "PCC=|label", listed_));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"'' is not a valid integer value"});
  EXPECT_EQ(Received(), "");
}

}  // namespace
}  // namespace korvalen::rawout
