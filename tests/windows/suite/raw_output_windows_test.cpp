// Raw output of the Windows build on Wine's system: a pipe that another program reads stands for a printer
// port (korvalen-pipe-server, or the test's own), a Winsock listener in the test for a TCP printer, a port
// entered into the registry for a serial port that no hardware backs, and the share that the servers'
// fixture makes under Wine's name for \\127.0.0.1 (tests/windows/tools/test_servers.py) for another computer.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/windows/windows_system.h"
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

// A named pipe of the test's own that nobody reads.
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

 private:
  static inline int count_ = 0;
  std::string path_;
  HANDLE pipe_;
};

ListedDevices PortPaths(std::vector<std::string> paths) {
  return {{}, [paths] { return paths; }};
}

// Another program that serves a named pipe (korvalen-pipe-server, beside the test programs), one client
// after the other.
class PipeServer {
 public:
  PipeServer() : path_(R"(\\.\pipe\korvalen-served-)" + std::to_string(::GetCurrentProcessId())) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
    output_.Reset(read);
    const platform::UniqueHandle write_end(write);
    std::wstring program(32768, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    platform::ChildOptions options;
    options.output = reinterpret_cast<platform::NativeHandle>(write);
    server_ = platform::ChildProcess(
        {(std::filesystem::path(program).parent_path() / "korvalen-pipe-server.exe").string(), path_},
        options);
    // Its output ends with the server, whose end of the pipe is then the only one.
  }

  const std::string& path() const { return path_; }
  // Waits until the pipe is there.
  void Ready() { EXPECT_EQ(ReadLine(), "ready"); }
  // Ends the server, as its last client: what each client before sent it.
  std::vector<std::string> Stop() {
    platform::UniqueHandle client;
    while (!(client = platform::UniqueHandle(
                 ::CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))) &&
           ::GetLastError() == ERROR_PIPE_BUSY)
      ::WaitNamedPipeA(path_.c_str(), NMPWAIT_WAIT_FOREVER);
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(client.get(), "stop", 4, &written, nullptr));
    client.Reset();
    std::vector<std::string> clients;
    for (std::string line; !(line = ReadLine()).empty();) clients.push_back(Unhex(line));
    return clients;
  }

 private:
  // One line of the server's output without its end; empty at the end of the output.
  std::string ReadLine() {
    std::string line;
    char byte = 0;
    DWORD got = 0;
    while (::ReadFile(output_.get(), &byte, 1, &got, nullptr) && got == 1 && byte != '\n') line += byte;
    return line;
  }
  static std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
  }

  std::string path_;
  platform::UniqueHandle output_;
  platform::ChildProcess server_;
};

TEST(PortOutputWindows, AnotherProgramsPipeGetsEachCopyOnlyWhenTheUserListedIt) {
  PipeServer server;
  server.Ready();
  const std::string label = "\x1b@label\0end"s;
  RecordingUi unlisted;
  EXPECT_FALSE(PrintToPort(unlisted.ui(), server.path(), "PCC=2|" + label, PortPaths({R"(\\.\pipe\other)"})));
  EXPECT_EQ(unlisted.Texts(), std::vector<std::string>{"Could not print to port \"" + server.path() + "\""});

  // Listed in other letters: Windows names compare without case.
  std::string spelled = server.path();
  std::transform(spelled.begin(), spelled.end(), spelled.begin(), [](char c) { return std::toupper(c); });
  RecordingUi listed;
  EXPECT_TRUE(PrintToPort(listed.ui(), server.path(), "PCC=2|" + label, PortPaths({spelled})));
  EXPECT_TRUE(listed.shown().empty());
  EXPECT_EQ(server.Stop(), std::vector<std::string>{label + label});
}

void ExpectRefused(const std::string& path, const ListedDevices& listed) {
  RecordingUi refused;
  EXPECT_FALSE(PrintToPort(refused.ui(), path, "overwrite", listed)) << path;
  EXPECT_EQ(refused.Texts(), std::vector<std::string>{"Could not print to port \"" + path + "\""});
}

// Files, and every spelling of another computer (the share stands in for one), are refused even when the
// user listed them; nothing on another computer is even opened. The null device swallows a job: only a user
// who lists it may print there.
TEST(PortOutputWindows, NoFileNoOtherComputerAndUnlistedNoNullDeviceIsOpened) {
  test::TempDir temp;
  const std::filesystem::path file = temp / "document.txt";
  test::WriteFile(file, "kept");
  const std::vector<std::string> never = {
      file.string(),
      (temp / "missing.prn").string(),
      temp.path().string(),
      "LPT0",
      "COM255",
      R"(\\127.0.0.1\share\printer)",
      R"(\\?\UNC\127.0.0.1\share\printer)",
      R"(\\.\UNC\127.0.0.1\share\printer)",
      R"(\\.\unc\127.0.0.1\share\printer)",
      R"(//./UNC/127.0.0.1/share/printer)",
      R"(\??\UNC\127.0.0.1\share\printer)",
      R"(\\.\Global\UNC\127.0.0.1\share\printer)",
      R"(\\.\GLOBALROOT\Device\Mup\127.0.0.1\share\printer)",
      R"(\\?\GLOBALROOT\Device\Mup\127.0.0.1\pipe\printer)",
  };
  for (const std::string& path : never) {
    ExpectRefused(path, {});
    ExpectRefused(path, PortPaths(never));
  }
  EXPECT_EQ(test::ReadFile(file), "kept");
  EXPECT_FALSE(std::filesystem::exists(temp / "missing.prn"));

  for (const char* path : {"NUL", "nul", R"(\\.\NUL)", R"(\\.\GLOBALROOT\Device\Null)"})
    ExpectRefused(path, PortPaths({R"(\\.\pipe\other)"}));
  RecordingUi listed;
  EXPECT_TRUE(PrintToPort(listed.ui(), R"(\\.\NUL)", "label", PortPaths({R"(\\.\nul)"})));
  EXPECT_TRUE(listed.shown().empty());
}

TEST(PortOutputWindows, AReaderThatStopsReadingEndsTheWriteAfterTheStallLimit) {
  PipePort port(4096);  // its writer connects, but nobody reads
  std::unique_ptr<DeviceChannel> channel = OpenPortChannel(port.path(), PortPaths({port.path()}));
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
