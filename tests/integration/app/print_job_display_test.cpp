// Print jobs that involve the user, through the real program and its GTK module on a private X server: the
// print dialog of a job, and the error box of a failed copy that lets the following copies go out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <future>

#include "platform/unique_fd.h"
#include "support/cups_capture.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

namespace korvalen::test {
namespace {

using platform::UniqueFd;

// A TCP listener on a loopback port; with `port` 0 on a free one.
UniqueFd Listen(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 8) != 0)
    throw std::runtime_error("no TCP listener");
  return fd;
}

int PortOf(const UniqueFd& fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

class PrintJobOnDisplay : public testing::Test {
 protected:
  PrintJobOnDisplay() : env_(TestEnv::Load()) {
    environment_ = ProgramEnvironment(env_, temp_);
    for (const auto& [key, value] : display_.Environment())
      if (key == "DISPLAY") environment_[key] = value;
  }

  // Starts the program on the display with a link to a single-job answer.
  std::unique_ptr<BackgroundProcess> Start(const std::string& content, const std::string& record) {
    server_ = std::make_unique<JobServer>(
        nlohmann::json::array({{{"path", "/job"}, {"body_hex", Hex(SingleJob(content, record))}}}));
    return std::make_unique<BackgroundProcess>(
        std::vector<std::string>{ProgramPath().string(), "korvalenvi:" + server_->Url("/job?id=5")},
        environment_);
  }

  // The printers in the order the program offers them: the default first, then the spooler's order.
  std::vector<std::string> PrinterOrder() {
    ProcessOptions options;
    options.env = environment_;
    std::vector<std::string> names;
    const std::string list = RunProcess({"lpstat", "-e"}, options).out;
    for (size_t start = 0, end; (end = list.find('\n', start)) != std::string::npos; start = end + 1)
      names.push_back(list.substr(start, end - start));
    auto it = std::find(names.begin(), names.end(), env_.DefaultQueue());
    if (it != names.end()) std::rotate(names.begin(), it, it + 1);
    return names;
  }

  static std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
    return out;
  }

  VirtualDisplay display_;
  TempDir temp_;
  TestEnv env_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<JobServer> server_;
};

TEST_F(PrintJobOnDisplay, ThePrintDialogChoosesThePrinterAndTheCopies) {
  ASSERT_TRUE(display_.Ready()) << "Xvfb did not come up";
  const std::vector<std::string> printers = PrinterOrder();
  ASSERT_GE(printers.size(), 2u);
  const std::string chosen = printers.back();  // not the one the dialog starts with
  CaptureFolder capture(env_.dir() / "capture" / chosen);
  CaptureFolder first(env_.dir() / "capture" / printers.front());
  const struct {
    std::string name;
    std::vector<std::string> keys;
    size_t jobs;
  } cases[] = {
      // The printer list has the focus: End picks the last printer; Tab goes to the copies, Up adds one.
      {"confirmed", {"End", "Tab", "Up", "Up", "alt+p"}, 3},
      {"cancelled", {"End", "Tab", "Up", "Escape"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = Start("dialog label\n", PrinterRecord(5));
    const std::string window = display_.WaitForWindow("Print");
    ASSERT_NE(window, "") << "no print dialog";
    ASSERT_TRUE(display_.Keys(window, c.keys));
    EXPECT_EQ(program->Wait(std::chrono::seconds(60)), 0);
    if (c.jobs > 0) {
      for (const CapturedJob& job : capture.WaitForNew(c.jobs)) EXPECT_EQ(job.data, "dialog label\n");
    }
    EXPECT_TRUE(capture.NewSoFar().empty());
    EXPECT_TRUE(first.NewSoFar().empty());
  }
}

TEST_F(PrintJobOnDisplay, ACopyThatFindsNoPrinterIsReportedAndTheOthersStillGo) {
  ASSERT_TRUE(display_.Ready()) << "Xvfb did not come up";
  int port = 0;
  {
    UniqueFd probe = Listen(0);
    port = PortOf(probe);
  }  // nothing listens there now: the first copy is refused
  auto program = Start("PCC=3|^XAcopy^XZ", PrinterRecord(4, "127.0.0.1||" + std::to_string(port)));
  const std::string box = display_.WaitForWindow("Korvalen Error");
  ASSERT_NE(box, "") << "no error box for the refused copy";

  // The printer comes up while the box is open; after OK the remaining copies find it.
  UniqueFd printer = Listen(port);
  auto received = std::async(std::launch::async, [&printer] {
    std::vector<std::string> connections;
    for (int i = 0; i < 2; ++i) {
      UniqueFd client(::accept4(printer.get(), nullptr, nullptr, SOCK_CLOEXEC));
      std::string bytes;
      char buffer[4096];
      for (ssize_t n; (n = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0;)
        bytes.append(buffer, size_t(n));
      connections.push_back(bytes);
    }
    return connections;
  });
  ASSERT_TRUE(display_.Keys(box, {"Return"}));
  if (received.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ::shutdown(printer.get(), SHUT_RDWR);  // lets the waiting accept go
    FAIL() << "the copies did not come";
  }
  EXPECT_EQ(received.get(), (std::vector<std::string>{"^XAcopy^XZ", "^XAcopy^XZ"}));
  EXPECT_EQ(program->Wait(std::chrono::seconds(60)), 1) << "an error was shown";
}

}  // namespace
}  // namespace korvalen::test
