// Network printers: a real TCP listener on loopback.
#include "rawout/network_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <vector>

#include "common/convert_error.h"
#include "platform/linux/linux_unique_fd.h"
#include "platform/progress.h"
#include "rawout/copy_prefix.h"
#include "support/recording_ui.h"
#include "support/tcp_listener.h"

namespace korvalen::rawout {
namespace {

using test::ClosedPort;
using test::RecordingUi;
using test::TcpListener;

TEST(PrintToNetworkPrinter, SendsEveryCopyOnANewConnection) {
  TcpListener printer;
  auto received = printer.Receive(3);
  std::string label = "^XA^FDlabel^XZ" + std::string(1 << 20, '\x01');
  RecordingUi ui;
  EXPECT_TRUE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", printer.port(), "PCC=3|" + label));
  EXPECT_TRUE(received.get() == (std::vector<std::string>{label, label, label})) << "copies differ";
  EXPECT_TRUE(ui.shown().empty());
}

TEST(PrintToNetworkPrinter, HostNamesResolve) {
  TcpListener printer;
  auto received = printer.Receive(1);
  RecordingUi ui;
  EXPECT_TRUE(PrintToNetworkPrinter(ui.ui(), "localhost", printer.port(), "ESC/POS receipt"));
  EXPECT_EQ(received.get(), std::vector<std::string>{"ESC/POS receipt"});
}

TEST(PrintToNetworkPrinter, ARefusedConnectionIsReportedForEachCopy) {
  RecordingUi ui;
  EXPECT_FALSE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", ClosedPort(), "PCC=2|data"));
  const std::string refused =
      "Could not connect to \"127.0.0.1\". Connection Error: " + std::to_string(ECONNREFUSED);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{refused, refused}));
}

TEST(PrintToNetworkPrinter, AFailedCopyDoesNotStopTheNextOne) {
  // The first copy finds no printer; the error box brings it up, so the second copy gets through.
  int port = ClosedPort();
  RecordingUi ui;
  std::unique_ptr<TcpListener> revived;
  std::future<std::vector<std::string>> second;
  ui.OnShown([&](const test::RecordingUi::Shown&) {
    revived = std::make_unique<TcpListener>(port);
    second = revived->Receive(1);
  });
  EXPECT_FALSE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", port, "PCC=2|label"));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(second.get(), std::vector<std::string>{"label"});
}

TEST(PrintToNetworkPrinter, AnUnknownHostGetsTheErrorWithItsText) {
  RecordingUi ui;
  EXPECT_FALSE(PrintToNetworkPrinter(ui.ui(), "no-such-host.invalid", 9100, "data"));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.Texts()[0].rfind("Could not connect to \"no-such-host.invalid\".\r\nError: ", 0), 0u)
      << ui.Texts()[0];
  EXPECT_NE(ui.Texts()[0].find(" - "), std::string::npos);
}

// A printer that stops reading keeps the copy waiting: after a second the user sees which printer it is, and
// Cancel closes the connection, so the printer sees the copy end there.
TEST(PrintToNetworkPrinter, APrinterThatStopsReadingShowsTheWaitAndCancelClosesTheConnection) {
  TcpListener printer;
  RecordingUi ui;
  auto held = std::async(std::launch::async, [&printer] { return printer.Accept(); });
  const std::string data(16 << 20, 'x');
  {
    const auto progress = ui.ui().TrackProgress("shop.example");
    ui.CancelProgressWhen([](const platform::ProgressStep&) { return true; });
    EXPECT_THROW(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", printer.port(), data), platform::ECancelled);
  }
  ASSERT_FALSE(ui.progress().empty());
  EXPECT_EQ(ui.progress()[0],
            "shop.example: Waiting for the printer at 127.0.0.1:" + std::to_string(printer.port()));
  EXPECT_TRUE(ui.shown().empty()) << "a cancel is no error";
  // What the sockets held still arrives, then the end of the connection.
  const platform::UniqueFd connection = held.get();
  std::size_t received = 0;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(connection.get(), buffer, sizeof buffer)) > 0;)
    received += static_cast<std::size_t>(got);
  EXPECT_LT(received, data.size());
}

// The printer took the connection and part of the copy, then no more: the user hears that it stopped, and how
// far it got, not that it could not be reached.
TEST(PrintToNetworkPrinter, APrinterThatStopsTakingDataIsToldApartFromOneThatCannotBeReached) {
  TcpListener printer;
  auto held = std::async(std::launch::async, [&printer] { return printer.Accept(); });
  const std::string data(16 << 20, 'x');
  RecordingUi ui;
  EXPECT_FALSE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", printer.port(), data, kConnectTimeout,
                                     std::chrono::milliseconds(300)));
  // The connection is closed: what the printer took arrives, then its end.
  const platform::UniqueFd connection = held.get();
  std::size_t taken = 0;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(connection.get(), buffer, sizeof buffer)) > 0;)
    taken += static_cast<std::size_t>(got);
  ASSERT_GT(taken, 0u);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                            "The printer at 127.0.0.1:" + std::to_string(printer.port()) +
                            " stopped taking data after " + std::to_string(taken * 100 / data.size()) +
                            " % of the copy (" + std::to_string(taken) + " of 16777216 bytes)."});
}

TEST(PrintToNetworkPrinter, APrefixWithoutDigitsIsLeftToTheCaller) {
  RecordingUi ui;
  EXPECT_THROW(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", 9, "PCC=|label"), EConvertError);
}

}  // namespace
}  // namespace korvalen::rawout
