// Raw output of the Windows build on Wine's system: a pipe that another program reads stands for a printer
// port, a Winsock listener in the test for a TCP printer, a port entered into the registry for a serial port
// that no hardware backs.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "rawout/device_channel.h"
#include "rawout/network_output.h"
#include "rawout/port_output.h"
#include "rawout/serial_output.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace korvalen::rawout {
namespace {

using namespace std::string_literals;
using test::RecordingUi;

// A named pipe of the test's own, and a reader that collects what one writer sends until it closes.
class PipePort {
 public:
  explicit PipePort(DWORD buffer = 65536)
      : path_(R"(\\.\pipe\korvalen-test-)" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(++count_)) {
    pipe_ = ::CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, buffer,
                               buffer, 0, nullptr);
  }
  ~PipePort() { ::CloseHandle(pipe_); }
  PipePort(const PipePort&) = delete;
  PipePort& operator=(const PipePort&) = delete;

  const std::string& path() const { return path_; }
  // Reads on a thread of its own from the first writer until it goes.
  std::future<std::string> Read() {
    return std::async(std::launch::async, [this] {
      ::ConnectNamedPipe(pipe_, nullptr);
      std::string bytes;
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
      return bytes;
    });
  }

 private:
  static inline int count_ = 0;
  std::string path_;
  HANDLE pipe_;
};

TEST(PortOutputWindows, APipeGetsEachCopyAndNothingElseIsOpened) {
  PipePort port;
  std::future<std::string> read = port.Read();
  RecordingUi ui;
  const std::string label = "\x1b@label\0end"s;
  EXPECT_TRUE(PrintToPort(ui.ui(), port.path(), "PCC=2|" + label));
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(read.get(), label + label);

  test::TempDir temp;
  const std::filesystem::path file = temp / "document.txt";
  test::WriteFile(file, "kept");
  for (const std::string& path :
       {file.string(), (temp / "missing.prn").string(), std::string(R"(\\127.0.0.1\share\printer)"),
        std::string(R"(\\?\UNC\127.0.0.1\share\printer)"), temp.path().string()}) {
    RecordingUi refused;
    EXPECT_FALSE(PrintToPort(refused.ui(), path, "overwrite")) << path;
    EXPECT_EQ(refused.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
  }
  EXPECT_EQ(test::ReadFile(file), "kept");
  EXPECT_FALSE(std::filesystem::exists(temp / "missing.prn"));
}

TEST(PortOutputWindows, AReaderThatStopsReadingEndsTheWriteAfterTheStallLimit) {
  PipePort port(4096);  // its writer connects, but nobody reads
  std::unique_ptr<DeviceChannel> channel = OpenPortChannel(port.path(), {});
  ASSERT_TRUE(channel);
  const SystemError error = channel->Write(std::string(1 << 20, 'x'), std::chrono::milliseconds(300));
  EXPECT_EQ(error.code, ERROR_TIMEOUT) << error.text;
}

// A TCP printer in the test: takes connections on a port of its own and keeps what each one sent.
class TcpPrinter {
 public:
  TcpPrinter() {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    int length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~TcpPrinter() {
    ::closesocket(listener_);
    ::WSACleanup();
  }
  TcpPrinter(const TcpPrinter&) = delete;
  TcpPrinter& operator=(const TcpPrinter&) = delete;

  int port() const { return port_; }
  std::future<std::vector<std::string>> Accept(int connections) {
    return std::async(std::launch::async, [this, connections] {
      std::vector<std::string> received;
      for (int i = 0; i < connections; ++i) {
        const SOCKET client = ::accept(listener_, nullptr, nullptr);
        std::string bytes;
        char buffer[4096];
        for (int got; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, got);
        ::closesocket(client);
        received.push_back(bytes);
      }
      return received;
    });
  }

 private:
  SOCKET listener_;
  int port_ = 0;
};

TEST(NetworkOutputWindows, EachCopyIsAConnectionAndARefusedOneIsReported) {
  TcpPrinter printer;
  std::future<std::vector<std::string>> received = printer.Accept(3);
  RecordingUi ui;
  EXPECT_TRUE(PrintToNetworkPrinter(ui.ui(), "127.0.0.1", printer.port(), "PCC=3|^XA^FDlabel^FS^XZ"));
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(received.get(), std::vector<std::string>(3, "^XA^FDlabel^FS^XZ"));

  // A port nobody listens on: each copy is tried and reported.
  int closed_port = 0;
  {
    TcpPrinter gone;
    closed_port = gone.port();
  }
  RecordingUi refused;
  EXPECT_FALSE(PrintToNetworkPrinter(refused.ui(), "127.0.0.1", closed_port, "PCC=2|data"));
  EXPECT_EQ(refused.Texts(),
            std::vector<std::string>(2, "Could not connect to \"127.0.0.1\". Connection Error: 10061"));
}

TEST(SerialOutputWindows, AnUnknownPortAndAPortThatNeverOpensAreReported) {
  RecordingUi unknown;
  EXPECT_FALSE(PrintToSerialPort(unknown.ui(), "COM98", {}, "data", {}, std::chrono::milliseconds(200)));
  EXPECT_EQ(unknown.Texts(), std::vector<std::string>{"The specified COM port: COM98 does not exist."});

  // A port the user listed that no device backs: busy until the limit.
  const ListedDevices listed{[] { return std::vector<std::string>{"COM97"}; }, {}};
  RecordingUi busy;
  EXPECT_FALSE(PrintToSerialPort(busy.ui(), "COM97", {}, "data", listed, std::chrono::milliseconds(200)));
  EXPECT_EQ(busy.Texts(), std::vector<std::string>{"Timeout. Could not open port COM97"});
}

}  // namespace
}  // namespace korvalen::rawout
