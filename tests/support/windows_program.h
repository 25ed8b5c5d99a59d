#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvalen::test {

// The suites that run the real program can run the Windows build's program instead, under Wine: a CTest
// entry of the Linux build names it with KORVALEN_WINDOWS_BIN_DIR (the Windows build's program folder)
// and KORVALEN_WINE_FOLDER (where tests/windows/tools/wine-run.sh keeps the prefix). The servers, proxies and
// checks stay the Linux suite's own.
bool TestsWindowsProgram();

// The command that starts the program under test, before its arguments.
std::vector<std::string> ProgramCommand();

// The command that starts a test tool of the Windows build (in its tests folder), under Wine.
std::vector<std::string> WindowsToolCommand(const std::string& file);

// The settings folder of the Windows program: the prefix user's local application data.
std::filesystem::path WindowsSettingsFolder();

// What the Windows program's run needs in its environment beyond the Linux one: the console form of the
// boxes, since Wine has no display here. Starts each run with no settings, as the Linux suite's private
// configuration folder does, and makes the prefix trust the test CA once per test program.
void PrepareWindowsRun(std::map<std::string, std::string>& env);

// The Windows version that Wine reports to the program ("10.0.19043"), read from the prefix's registry.
std::string WineWindowsVersion();

}  // namespace korvalen::test
