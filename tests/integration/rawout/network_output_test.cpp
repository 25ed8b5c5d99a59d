// Network printers: a real TCP listener on loopback.
#include "rawout/network_output.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <vector>

#include "common/convert_error.h"
#include "platform/unique_fd.h"
#include "support/recording_ui.h"

namespace korvalen::rawout {
namespace {

using test::RecordingUi;

class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_.get(), 8) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("listener");
    port_ = ntohs(address.sin_port);
  }
  int port() const { return port_; }

  // Accepts `count` connections one after the other and returns what each one carried.
  std::future<std::vector<std::string>> Receive(int count) {
    return std::async(std::launch::async, [this, count] {
      std::vector<std::string> connections;
      for (int i = 0; i < count; ++i) {
        platform::UniqueFd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        std::string bytes;
        char buffer[65536];
        for (ssize_t n; (n = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0;)
          bytes.append(buffer, size_t(n));
        connections.push_back(bytes);
      }
      return connections;
    });
  }

 private:
  platform::UniqueFd fd_;
  int port_ = 0;
};

// A loopback port on which nothing listens.
int ClosedPort() {
  Listener listener;
  return listener.port();
}

TEST(PrintToNetworkPrinter, SendsEveryCopyOnANewConnection) {
  Listener printer;
  auto received = printer.Receive(3);
  std::string label = "^XA^FDlabel^XZ" + std::string(1 << 20, '\x01');
  RecordingUi ui;
  EXPECT_TRUE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", printer.port(), "PCC=3|" + label));
  EXPECT_TRUE(received.get() == (std::vector<std::string>{label, label, label})) << "copies differ";
  EXPECT_TRUE(ui.shown().empty());
}

TEST(PrintToNetworkPrinter, HostNamesResolve) {
  Listener printer;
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
  std::unique_ptr<platform::UniqueFd> revived;
  std::future<std::string> second;
  ui.OnShown([&](const test::RecordingUi::Shown&) {
    auto fd = std::make_unique<platform::UniqueFd>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int on = 1;
    ::setsockopt(fd->get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    ASSERT_EQ(::bind(fd->get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd->get(), 1), 0);
    revived = std::move(fd);
    second = std::async(std::launch::async, [&revived] {
      platform::UniqueFd client(::accept(revived->get(), nullptr, nullptr));
      std::string bytes;
      char buffer[4096];
      for (ssize_t n; (n = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0;)
        bytes.append(buffer, size_t(n));
      return bytes;
    });
  });
  EXPECT_FALSE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", port, "PCC=2|label"));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(second.get(), "label");
}

TEST(PrintToNetworkPrinter, AnUnknownHostGetsTheErrorWithItsText) {
  RecordingUi ui;
  EXPECT_FALSE(PrintToNetworkPrinter(ui.ui(), "no-such-host.invalid", 9100, "data"));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.Texts()[0].rfind("Could not connect to \"no-such-host.invalid\".\r\nError: ", 0), 0u)
      << ui.Texts()[0];
  EXPECT_NE(ui.Texts()[0].find(" - "), std::string::npos);
}

TEST(PrintToNetworkPrinter, APrefixWithoutDigitsIsLeftToTheCaller) {
  RecordingUi ui;
  EXPECT_THROW(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", 9, "PCC=|label"), EConvertError);
}

}  // namespace
}  // namespace korvalen::rawout
