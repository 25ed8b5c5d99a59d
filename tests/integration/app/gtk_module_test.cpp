// The GTK module on a real X server (Xvfb): it loads, draws the error box, and the box closes with OK.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace korvalen::test {
namespace {

TEST(GtkModule, ShowsTheErrorBoxOnADisplayAndClosesItWithOk) {
  VirtualDisplay display;

  TempDir home;
  std::filesystem::create_directories(home / "Korvalen for Linux");
  WriteFile(home / "Korvalen for Linux" / "zelt5.config", "<CONFIG");  // makes the program show an error box
  auto env = display.Environment();
  env["HOME"] = env["XDG_CONFIG_HOME"] = env["TMPDIR"] = home.path();
  BackgroundProcess program({ProgramPath().string(), "-proxyHost:x"}, env);

  const std::string window = display.WaitForWindow("Korvalen Error");
  ASSERT_NE(window, "") << "no window titled \"Korvalen Error\"; the program "
                        << (program.Wait(std::chrono::milliseconds(0)) == -2 ? "still runs" : "has ended");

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
