// Print jobs that involve the user, through the real program and its GTK module on a private X server: the
// print dialog of a job, and the error box of a failed copy that lets the following copies go out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "common/base64.h"
#include "support/cups_capture.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

namespace korvalen::test {
namespace {

class PrintJobOnDisplay : public testing::Test {
 protected:
  PrintJobOnDisplay() : env_(TestEnv::Load()) {
    environment_ = ProgramEnvironment(env_, temp_);
    for (const auto& [key, value] : display_.Environment())
      if (key == "DISPLAY") environment_[key] = value;
  }

  // Starts the program on the display with a link to a single-job answer.
  std::unique_ptr<BackgroundProcess> Start(const std::string& content, const std::string& record) {
    server_ = std::make_unique<JobServer>(nlohmann::json::array(
        {{{"path", "/job"}, {"body_base64", Base64Encode(SingleJob(content, record))}}}));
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

  // The Cancel button of the progress window sits in its bottom right corner.
  bool ClickCancel(const std::string& window) { return display_.ClickFromBottomRight(window, 40, 24); }

  VirtualDisplay display_;
  TempDir temp_;
  TestEnv env_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<JobServer> server_;
};

TEST_F(PrintJobOnDisplay, ThePrintDialogChoosesThePrinterAndTheCopies) {
  const std::vector<std::string> printers = PrinterOrder();
  ASSERT_GE(printers.size(), 2u);
  const std::string chosen = printers.back();  // not the one the dialog starts with
  CaptureFolder capture(env_, chosen);
  CaptureFolder first(env_, printers.front());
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
    EXPECT_TRUE(capture.NewOnceDrained().empty());
    EXPECT_TRUE(first.NewOnceDrained().empty());
  }
}

TEST_F(PrintJobOnDisplay, ACopyThatFindsNoPrinterIsReportedAndTheOthersStillGo) {
  const int port = ClosedPort();  // the first copy is refused
  auto program = Start("PCC=3|^XAcopy^XZ", PrinterRecord(4, "127.0.0.1||" + std::to_string(port)));
  const std::string box = display_.WaitForWindow("Korvalen Error");
  ASSERT_NE(box, "") << "no error box for the refused copy";

  // The printer comes up while the box is open; after OK the remaining copies find it.
  TcpListener printer(port);
  auto received = printer.Receive(2);
  ASSERT_TRUE(display_.Keys(box, {"Return"}));
  EXPECT_EQ(received.get(), (std::vector<std::string>{"^XAcopy^XZ", "^XAcopy^XZ"}));
  EXPECT_EQ(program->Wait(std::chrono::seconds(60)), 1) << "an error was shown";
}

// A download that takes seconds shows the progress window after one, without taking the focus; Cancel stops
// the run at once, with the status of a cancelled run, no error box and nothing printed, whether it is
// clicked or, once the user has switched to the window, pressed from the keyboard.
TEST_F(PrintJobOnDisplay, ASlowDownloadShowsItsProgressAndCancelStopsIt) {
  const struct Case {
    const char* name;
    std::vector<std::string> keys;  // none: Cancel is clicked
  } cases[] = {
      {"click", {}}, {"Escape", {"Escape"}}, {"Enter on Cancel", {"Return"}}, {"mnemonic", {"alt+c"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureFolder raw(env_, "raw-capture");
    const std::string container = SingleJob(std::string(4000, 'x') + "\n", PrinterRecord(1, "raw-capture"));
    // 100 bytes every 0.2 s: 8 s for the whole answer.
    server_ = std::make_unique<JobServer>(nlohmann::json::array(
        {{{"path", "/job"}, {"body_base64", Base64Encode(container)}, {"chunk_size", 100}, {"drip", 0.2}}}));
    BackgroundProcess program({ProgramPath().string(), "korvalenvi:" + server_->Url("/job?id=6")},
                              environment_);
    const std::string window = display_.WaitForWindow("Korvalen");
    ASSERT_NE(window, "") << "no progress window";
    EXPECT_NE(display_.Run({"xdotool", "getwindowfocus"}).out, window + "\n") << "it took the focus";
    ASSERT_TRUE(c.keys.empty() ? ClickCancel(window) : display_.Keys(window, c.keys));
    EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 2);
    EXPECT_TRUE(raw.NewOnceDrained().empty());
  }
}

// A network printer that stops taking bytes keeps the run waiting with its progress window open. Cancel
// closes the connection, ends the run with the status of a cancelled run, and leaves nothing of the run's
// job files behind; the document printed before stays printed.
TEST_F(PrintJobOnDisplay, APrinterThatKeepsTheJobWaitingCanBeCancelled) {
  CaptureFolder office(env_, "office-600");
  TcpListener printer;
  auto held = std::async(std::launch::async, [&printer] { return printer.Accept(); });
  const std::string note = "qvbPF:note.wtxt|0|0|Arial|12|0|0|0|0|000000|1|1|1|1\nA note before the labels\n";
  const std::string labels(16 << 20, 'x');
  server_ = std::make_unique<JobServer>(nlohmann::json::array(
      {{{"path", "/job"},
        {"body_base64",
         Base64Encode(
             JobGroup({{note, PrinterRecord(1, "office-600")},
                       {labels, PrinterRecord(4, "127.0.0.1||" + std::to_string(printer.port()))}}))}}}));
  BackgroundProcess program({ProgramPath().string(), "korvalenvi:" + server_->Url("/job?id=8")},
                            environment_);
  const std::string window = display_.WaitForWindow("Korvalen");
  ASSERT_NE(window, "") << "no progress window";
  ASSERT_TRUE(ClickCancel(window));
  EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 2);

  const platform::UniqueFd connection = held.get();
  std::size_t received = 0;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(connection.get(), buffer, sizeof buffer)) > 0;)
    received += static_cast<std::size_t>(got);
  EXPECT_LT(received, labels.size()) << "the connection ends where the cancel found it";
  EXPECT_EQ(office.WaitForNew(1).size(), 1u);
  const std::filesystem::path run_files = temp_ / "tmp" / ("korvalen-" + std::to_string(::geteuid()));
  EXPECT_TRUE(!std::filesystem::exists(run_files) || std::filesystem::is_empty(run_files)) << run_files;
}

}  // namespace
}  // namespace korvalen::test
