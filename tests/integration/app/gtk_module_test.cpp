// The GTK module on a real X server (Xvfb): it loads, draws the error box, and the box closes with OK.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::test {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int number = 60 + getpid() % 30; number < 120; ++number) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        continue;
      name_ = ":" + std::to_string(number);
      break;
    }
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"Xvfb", name_, "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
        BaseEnvironment());
    for (int i = 0; i < 200 && !Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  bool Ready() const { return Run({"xdotool", "getdisplaygeometry"}).exit_code == 0; }

  ProcessResult Run(const std::vector<std::string>& argv,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    ProcessOptions options;
    options.env = Environment();
    options.timeout = timeout;
    return RunProcess(argv, options);
  }

  std::map<std::string, std::string> Environment() const {
    auto env = BaseEnvironment();
    env["DISPLAY"] = name_;
    return env;
  }

 private:
  std::string name_;
  std::unique_ptr<BackgroundProcess> server_;
};

TEST(GtkModule, ShowsTheErrorBoxOnADisplayAndClosesItWithOk) {
  VirtualDisplay display;
  ASSERT_TRUE(display.Ready()) << "Xvfb did not come up";

  TempDir home;
  std::filesystem::create_directories(home / "Korvalen for Linux");
  WriteFile(home / "Korvalen for Linux" / "zelt5.config", "<CONFIG");  // makes the program show an error box
  auto env = display.Environment();
  env["HOME"] = env["XDG_CONFIG_HOME"] = env["TMPDIR"] = home.path();
  BackgroundProcess program({ProgramPath().string(), "-proxyHost:x"}, env);

  ProcessResult found = display.Run({"xdotool", "search", "--sync", "--name", "^Korvalen Error$"});
  ASSERT_EQ(found.exit_code, 0) << "no window titled \"Korvalen Error\": " << found.err;
  std::string window = Trimmed(found.out.substr(0, found.out.find('\n')));

  // A drawn box has text and a button: many colours, where an unpainted window has one or two.
  std::string shot = (home / "shot.png").string();
  ASSERT_EQ(display.Run({"import", "-window", window, shot}).exit_code, 0);
  ProcessResult colours = display.Run({"convert", shot, "-format", "%k", "info:"});
  EXPECT_GT(std::stoi(colours.out), 10) << "the box was not drawn";

  EXPECT_EQ(display.Run({"xdotool", "windowfocus", "--sync", window}).exit_code, 0);
  EXPECT_EQ(display.Run({"xdotool", "key", "Return"}).exit_code, 0);
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1) << "the program did not end after OK";
}

}  // namespace
}  // namespace korvalen::test
