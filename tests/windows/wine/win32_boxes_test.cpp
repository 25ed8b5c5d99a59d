// The Windows program's own boxes on a real X server (Xvfb) under Wine: each one appears with its title, is
// drawn, and closes with the key a user would press; the run then ends with its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "common/base64.h"
#include "support/cups_capture.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/virtual_display.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

// The program's environment for a run on the virtual display, which shows its boxes there instead of on the
// console.
std::map<std::string, std::string> DesktopEnvironment(TempDir& temp, const VirtualDisplay& display) {
  std::map<std::string, std::string> env = ProgramEnvironment(temp);
  env.erase("KORVALEN_CONSOLE_UI");
  env["KORVALEN_WINE_DISPLAY"] = display.Environment().at("DISPLAY");
  return env;
}

TEST(Win32Boxes, EachBoxShowsOnTheDesktopAndClosesWithItsKey) {
  VirtualDisplay display;
  const struct {
    std::vector<std::string> arguments;
    bool broken_settings;
    std::string title;
    std::string key;
    int exit_code;
  } cases[] = {
      // A settings file that is not XML: the error box, closed with OK.
      {{"-proxyHost:x"}, true, "Korvalen Error", "Return", 1},
      {{"-about"}, false, "About Korvalen for Windows", "Return", 0},
      // A server that cannot be reached: the error report window, closed with Escape.
      {{"-getZeltVersion:http://127.0.0.1:1/v"}, false, "Error Report - Korvalen Processor", "Escape", 1},
  };
  for (const auto& c : cases) {
    TempDir temp;
    std::map<std::string, std::string> env = DesktopEnvironment(temp, display);
    if (c.broken_settings) {
      std::filesystem::create_directories(WindowsSettingsFolder());
      WriteFile(WindowsSettingsFolder() / "zelt5.config", "<CONFIG");
    }
    std::vector<std::string> argv = ProgramCommand();
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    BackgroundProcess program(argv, env);

    const std::string window = display.WaitForWindow(c.title);
    ASSERT_NE(window, "") << "no window titled \"" << c.title << "\"; the program "
                          << (program.Wait(std::chrono::milliseconds(0)) == -2 ? "still runs" : "has ended");
    // A drawn box has text and a button: many colours, where an unpainted window has one or two.
    const std::string shot = (temp / "shot.png").string();
    ASSERT_EQ(display.Run({"import", "-window", window, shot}).exit_code, 0);
    EXPECT_GT(std::stoi(display.Run({"convert", shot, "-format", "%k", "info:"}).out), 10) << c.title;

    EXPECT_TRUE(display.Keys(window, {c.key})) << c.title;
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), c.exit_code)
        << c.title << ": did not end after " << c.key;
  }
}

// The question and the print dialog, which the program shows only while it prints: a tool of the Windows
// build shows them through the same user interface and prints what the program would have been told.
TEST(Win32Boxes, TheQuestionAndThePrintDialogReturnWhatTheUserChose) {
  VirtualDisplay display;
  // The private cupsd's queues, which Wine's spooler lists, in the order of its list.
  std::vector<std::string> queues = TestEnv::Load().QueueNames();
  std::sort(queues.begin(), queues.end());
  ASSERT_GE(queues.size(), 3u);
  std::vector<std::string> print_dialog = {"print-dialog", "1", "3"};
  print_dialog.insert(print_dialog.end(), queues.begin(), queues.end());
  const struct {
    std::vector<std::string> arguments;
    std::string title;
    std::vector<std::string> keys;
    std::string answer;
  } cases[] = {
      {{"ask", "Duplex", "Turn the printed pages over."}, "Duplex", {"Return"}, "OK"},
      {{"ask", "Duplex", "Turn the printed pages over."}, "Duplex", {"Escape"}, "Cancel"},
      // The dialog opens on the printer and copies it was given; the next printer of the list is chosen.
      {print_dialog, "Print", {"Return"}, "1 3"},
      {print_dialog, "Print", {"Down", "Return"}, "2 3"},
      {print_dialog, "Print", {"Escape"}, "cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.keys.front());
    TempDir temp;
    ProcessOptions options;
    options.env = DesktopEnvironment(temp, display);
    options.timeout = std::chrono::seconds(90);
    std::vector<std::string> argv = WindowsToolCommand("korvalen-ui-probe.exe");
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto run = std::async(std::launch::async, [&] { return RunProcess(argv, options); });

    const std::string window = display.WaitForWindow(c.title);
    ASSERT_NE(window, "") << "no window titled \"" << c.title << "\"";
    EXPECT_TRUE(display.Keys(window, c.keys));
    const ProcessResult result = run.get();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string answer = result.out;
    answer.erase(answer.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(answer, c.answer);
  }
}

// A job whose record asks for the print dialog (kind 5): the printer chosen there gets the job.
TEST(Win32Boxes, APrintJobGoesToThePrinterChosenInItsDialog) {
  VirtualDisplay display;
  const TestEnv env = TestEnv::Load();
  std::vector<std::string> queues = env.QueueNames();
  std::sort(queues.begin(), queues.end());
  // The dialog lists the printers as the spooler does, the default first, and starts on the default.
  std::rotate(queues.begin(), std::find(queues.begin(), queues.end(), env.DefaultQueue()),
              std::find(queues.begin(), queues.end(), env.DefaultQueue()) + 1);
  const auto at = std::find(queues.begin(), queues.end(), "raw-capture");
  ASSERT_NE(at, queues.end());
  std::vector<std::string> keys(static_cast<std::size_t>(at - queues.begin()), "Down");
  keys.push_back("Return");

  CaptureFolder capture(env, "raw-capture");
  TempDir temp;
  std::map<std::string, std::string> environment = DesktopEnvironment(temp, display);
  JobServer server(nlohmann::json::array(
      {{{"path", "/job"}, {"body_base64", Base64Encode(SingleJob("dialog label\n", PrinterRecord(5)))}}}));
  std::vector<std::string> argv = ProgramCommand();
  argv.push_back("korvalenvi:" + server.Url("/job?id=5"));
  BackgroundProcess program(argv, environment);

  const std::string window = display.WaitForWindow("Print");
  ASSERT_NE(window, "") << "no print dialog";
  EXPECT_TRUE(display.Keys(window, keys));
  EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0);
  const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
  EXPECT_EQ(jobs[0].data, "dialog label\n");
}

// A drawn job through the print dialog, where the user picks another paper and landscape in the printer's
// properties: the job is made with them.
TEST(Win32Boxes, TheSettingsChosenInThePrintDialogReachTheJob) {
  VirtualDisplay display;
  const TestEnv env = TestEnv::Load();
  ASSERT_EQ(env.DefaultQueue(), "office-600");  // the dialog starts on the default
  CaptureFolder capture(env, "office-600");
  TempDir temp;
  std::map<std::string, std::string> environment = DesktopEnvironment(temp, display);
  const std::string text = "qvbPF:chosen.wtxt|0|0|Arial|12|0|0|0|0|000000|1|1|1|1\nChosen in the dialog\n";
  JobServer server(nlohmann::json::array(
      {{{"path", "/job"}, {"body_base64", Base64Encode(SingleJob(text, PrinterRecord(5)))}}}));
  std::vector<std::string> argv = ProgramCommand();
  argv.push_back("korvalenvi:" + server.Url("/job?id=6"));
  BackgroundProcess program(argv, environment);

  const std::string dialog = display.WaitForWindow("Print");
  ASSERT_NE(dialog, "") << "no print dialog";
  EXPECT_TRUE(display.Keys(dialog, {"alt+p"}));  // Properties
  const std::string properties = display.WaitForWindow("Options");
  ASSERT_NE(properties, "") << "no printer properties";
  // The papers are listed as the printer's: A4, US Letter, US Legal.
  EXPECT_TRUE(display.Keys(properties, {"End", "alt+l", "Return"}));
  EXPECT_TRUE(display.Keys(dialog, {"Return"}));
  EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0);
  const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
  EXPECT_EQ(jobs[0].info["title"], "chosen.wtxt");
  EXPECT_TRUE(jobs[0].HasOption("PageSize=Legal")) << jobs[0].options;
}

// A download that takes seconds opens the progress window after one, without taking the focus; its Cancel
// ends the run with the status of a cancelled run, without an error box and without printing.
TEST(Win32Boxes, ASlowDownloadShowsTheProgressWindowAndCancelStopsIt) {
  VirtualDisplay display;
  const TestEnv env = TestEnv::Load();
  CaptureFolder capture(env, "raw-capture");
  TempDir temp;
  std::map<std::string, std::string> environment = DesktopEnvironment(temp, display);
  const std::string container = SingleJob(std::string(4000, 'x') + "\n", PrinterRecord(1, "raw-capture"));
  // 100 bytes every 0.2 s: 8 s for the whole answer.
  JobServer server(nlohmann::json::array(
      {{{"path", "/job"}, {"body_base64", Base64Encode(container)}, {"chunk_size", 100}, {"drip", 0.2}}}));
  std::vector<std::string> argv = ProgramCommand();
  argv.push_back("korvalenvi:" + server.Url("/job?id=6"));
  BackgroundProcess program(argv, environment);

  const std::string window = display.WaitForWindow("Korvalen");
  ASSERT_NE(window, "") << "no progress window";
  const std::string shot = (temp / "shot.png").string();
  ASSERT_EQ(display.Run({"import", "-window", window, shot}).exit_code, 0);
  EXPECT_GT(std::stoi(display.Run({"convert", shot, "-format", "%k", "info:"}).out), 10) << "not drawn";
  // The Cancel button sits in the bottom right corner.
  ASSERT_TRUE(display.ClickFromBottomRight(window, 60, 30));
  EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 2);
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

// Without a window manager nothing activates a window that gets the X focus, unless Wine does it itself
// (it waits for the manager's WM_TAKE_FOCUS otherwise): then xdotool's focus is the user's switch to the
// window, as Alt+Tab or a click is on Windows. Set after ProgramEnvironment, which makes a new prefix for a
// new test PKI.
bool FocusActivatesTheProgram(const VirtualDisplay& display) {
  const std::vector<std::string> wine = WindowsToolCommand("");
  ProcessOptions options;
  options.env = BaseEnvironment();
  options.env["KORVALEN_WINE_DISPLAY"] = display.Environment().at("DISPLAY");
  return RunProcess(
             {wine[0], wine[1], "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\korvalen.exe\\X11 Driver",
              "/v", "UseTakeFocus", "/d", "N", "/f"},
             options)
             .exit_code == 0;
}

// The progress window takes no focus when it appears, but a user who switches to it can cancel from the
// keyboard: Escape, Enter on its Cancel button, or Cancel's mnemonic. The run ends as a cancelled run does.
TEST(Win32Boxes, TheProgressWindowCancelsFromTheKeyboardOnceSwitchedTo) {
  VirtualDisplay display;
  const TestEnv env = TestEnv::Load();
  CaptureFolder capture(env, "raw-capture");
  const std::string container = SingleJob(std::string(4000, 'x') + "\n", PrinterRecord(1, "raw-capture"));
  for (const std::string key : {"Escape", "Return", "alt+c"}) {
    SCOPED_TRACE(key);
    TempDir temp;
    ProcessOptions options;
    options.env = DesktopEnvironment(temp, display);
    options.timeout = std::chrono::seconds(90);
    ASSERT_TRUE(FocusActivatesTheProgram(display));
    // 100 bytes every 0.2 s: 8 s for the whole answer.
    JobServer server(nlohmann::json::array(
        {{{"path", "/job"}, {"body_base64", Base64Encode(container)}, {"chunk_size", 100}, {"drip", 0.2}}}));
    std::vector<std::string> argv = ProgramCommand();
    argv.push_back("korvalenvi:" + server.Url("/job?id=6"));
    auto run = std::async(std::launch::async, [&] { return RunProcess(argv, options); });

    const std::string window = display.WaitForWindow("Korvalen");
    ASSERT_NE(window, "") << "no progress window";
    EXPECT_TRUE(display.Keys(window, {key}));
    const ProcessResult result = run.get();
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

}  // namespace
}  // namespace korvalen::test
