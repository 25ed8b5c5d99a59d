/*
 * Builds the commands, paths and environment with which a test runs the Windows program under
 * Wine. TestsWindowsProgram decides between the native program and the wrapper script.
 * PrepareWindowsRun belongs before each run: it has the test CA trusted and clears the settings
 * folder. The prefix is also read directly on disk, for the settings folder and the Windows
 * version.
 */
#include "support/windows_program.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

std::filesystem::path Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

std::filesystem::path WinePrefix() {
  return Variable("KORVALEN_WINE_FOLDER") / "prefix";
}

std::filesystem::path WineRun() {
  return TestsDir() / "windows" / "tools" / "wine-run.sh";
}

// A prefix trusts exactly one test root (tests/windows/tools/trust-ca.sh), remade when the test PKI is new.
void TrustTestCa() {
  // The static's initialiser runs the script once; when it throws, the static stays uninitialised
  // and the next call tries again.
  static const bool trusted = [] {
    const std::filesystem::path tool =
        Variable("KORVALEN_WINDOWS_BIN_DIR") / ".." / "tests" / "korvalen-trust-ca.exe";
    ProcessOptions options;
    options.timeout = std::chrono::seconds(120);
    const ProcessResult result = RunProcess(
        {(TestsDir() / "windows" / "tools" / "trust-ca.sh").string(), Variable("KORVALEN_WINE_FOLDER").string(),
         tool.string(), TestEnv::Load().CaFile().string()},
        options);
    if (result.exit_code != 0)
      throw std::runtime_error("the test CA was not trusted in the prefix: " + result.err);
    return true;
  }();
  (void)trusted;
}

}  // namespace

bool TestsWindowsProgram() {
  const char* value = std::getenv("KORVALEN_WINDOWS_BIN_DIR");
  return value != nullptr && *value != '\0';
}

std::vector<std::string> ProgramCommand() {
  // Returns before Variable is reached, so native runs do not need the Wine folder to be set.
  if (!TestsWindowsProgram()) return {ProgramPath().string()};
  return {WineRun().string(), Variable("KORVALEN_WINE_FOLDER").string(),
          (Variable("KORVALEN_WINDOWS_BIN_DIR") / "korvalen.exe").string()};
}

std::vector<std::string> WindowsToolCommand(const std::string& file) {
  return {WineRun().string(), Variable("KORVALEN_WINE_FOLDER").string(),
          (Variable("KORVALEN_WINDOWS_BIN_DIR") / ".." / "tests" / file).string()};
}

std::filesystem::path WindowsSettingsFolder() {
  const std::filesystem::path users = WinePrefix() / "drive_c" / "users";
  // Takes the first entry other than Public. The iteration order is unspecified, so the result is
  // definite only while the prefix has one user.
  for (const auto& user : std::filesystem::directory_iterator(users))
    if (user.path().filename() != "Public") return user.path() / "AppData" / "Local" / "Korvalen for Windows";
  throw std::runtime_error("the prefix " + WinePrefix().string() + " has no user");
}

void PrepareWindowsRun(std::map<std::string, std::string>& env) {
  TrustTestCa();
  // A missing folder is no error for remove_all, so a run without earlier settings passes too.
  std::filesystem::remove_all(WindowsSettingsFolder());
  env["KORVALEN_CONSOLE_UI"] = "1";
}

std::string WineWindowsVersion() {
  const std::string registry = ReadFile(WinePrefix() / "system.reg");
  // Gives the first capture of the first match, or an empty string when nothing matches.
  const auto value = [&](const std::string& pattern) -> std::string {
    std::smatch match;
    return std::regex_search(registry, match, std::regex(pattern)) ? match[1].str() : "";
  };
  // Windows 10 and later keep the true numbers apart from "CurrentVersion", which stays at 6.3.
  const std::string major = value("\"CurrentMajorVersionNumber\"=dword:([0-9a-f]{8})");
  const std::string minor = value("\"CurrentMinorVersionNumber\"=dword:([0-9a-f]{8})");
  // The dwords are hexadecimal: 0000000a and 00000000 give "10.0", and build 19043 then makes
  // "10.0.19043". Without a major number the older text value is used as it stands.
  const std::string version = major.empty() ? value("\"CurrentVersion\"=\"([0-9.]+)\"")
                                            : std::to_string(std::stoul(major, nullptr, 16)) + "." +
                                                  std::to_string(std::stoul(minor, nullptr, 16));
  const std::string build = value("\"CurrentBuildNumber\"=\"([0-9]+)\"");
  if (version.empty() || build.empty())
    throw std::runtime_error("no Windows version in the prefix's system.reg");
  return version + "." + build;
}

}  // namespace korvalen::test
