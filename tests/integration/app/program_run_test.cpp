// The real program, run with a private home, configuration and temporary folder and no display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::test {
namespace {

class ProgramRun : public testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "",
                    const std::filesystem::path& program = ProgramPath()) {
    ProcessOptions options;
    options.env = BaseEnvironment();
    options.env["HOME"] = home_.path();
    options.env["XDG_CONFIG_HOME"] = home_.path();
    options.env["TMPDIR"] = home_.path();
    options.input = input;
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, options);
  }
  std::filesystem::path SettingsFile() const { return home_ / "Korvalen for Linux" / "zelt5.config"; }

  TempDir home_;
};

// A program without its printing module beside it still answers the commands that do not print; the others
// say what is wrong with the installation.
TEST_F(ProgramRun, WithoutThePrintingModuleOnlyThePrintingCommandsFail) {
  TempDir folder;
  const std::filesystem::path alone = folder / "korvalen";
  std::filesystem::copy_file(ProgramPath(), alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);

  ProcessResult r = Run({"-proxyPort:8080"}, "", alone);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(ReadFile(SettingsFile()).find("8080"), std::string::npos);

  for (const char* command :
       {"-getPrinters:http://127.0.0.1:9/printers", "korvalenvi:http://127.0.0.1:9/job"}) {
    r = Run({command}, "", alone);
    EXPECT_EQ(r.exit_code, 1) << command;
    EXPECT_NE(r.err.find("\nthe printing module of this installation is missing or of another version\n"),
              std::string::npos)
        << command << ": " << r.err;
  }
}

// The libraries the loader mapped for a run of the program with `arguments` (its LD_DEBUG=files trace).
std::string LoadedLibraries(const std::vector<std::string>& arguments, const std::filesystem::path& home) {
  TempDir trace;
  ProcessOptions options;
  options.env = BaseEnvironment();
  options.env["HOME"] = home.string();
  options.env["XDG_CONFIG_HOME"] = home.string();
  options.env["TMPDIR"] = home.string();
  options.env["LD_DEBUG"] = "files";
  options.env["LD_DEBUG_OUTPUT"] = (trace / "loader").string();
  std::vector<std::string> command = {ProgramPath().string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunProcess(command, options);
  std::string loaded;
  for (const auto& entry : std::filesystem::directory_iterator(trace.path()))
    loaded += ReadFile(entry.path());
  EXPECT_NE(loaded.find("libstdc++"), std::string::npos) << "the loader's trace is read";
  return loaded;
}

// What the loader maps for a proxy switch: the program's own few libraries, not the printing stack, the HTTP
// client or the keyring's client (a port is no secret).
TEST_F(ProgramRun, AProxySwitchMapsOnlyWhatTheSettingsNeed) {
  const std::string loaded = LoadedLibraries({"-proxyPort:8080"}, home_.path());
  for (const char* library : {"korvalen-printing.so", "korvalen-reports.so", "libcups", "libcairo", "libcurl",
                              "libsecret", "libglib"})
    EXPECT_EQ(loaded.find(library), std::string::npos) << library;
}

// A printer report maps the CUPS part of the printing stack, not what documents need.
TEST_F(ProgramRun, APrinterReportMapsTheCupsPartOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's UBSan checks each call through a class pointer against the class's "
                  "type information, which is defined with the canvas and brings its libraries in";
#endif
  const std::string loaded = LoadedLibraries({"-getPrinters:http://127.0.0.1:9/printers"}, home_.path());
  for (const char* library : {"korvalen-reports.so", "libcups"})
    EXPECT_NE(loaded.find(library), std::string::npos) << library;
  for (const char* library : {"korvalen-printing.so", "libcairo", "libpango", "libtiff", "wpdfwin"})
    EXPECT_EQ(loaded.find(library), std::string::npos) << library;
}

TEST_F(ProgramRun, NoArgumentsShowsNothing) {
  ProcessResult r = Run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(ProgramRun, ProxySwitchesWriteTheSettingsAndNothingElse) {
  ProcessResult r =
      Run({"-proxyHost:proxy.example", "-proxyPort:8080", "-proxyPass:pa55", "-proxyAuth:BASIC"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string text = ReadFile(SettingsFile());
  EXPECT_NE(text.find("ProxyHost=\"proxy.example\""), std::string::npos) << text;
  EXPECT_NE(text.find("ProxyPort=\"8080\""), std::string::npos) << text;
  EXPECT_NE(text.find("ProxyAuth=\"BASIC\""), std::string::npos) << text;
  EXPECT_EQ(text.find("pa55"), std::string::npos) << "the password must not be stored in the clear";

  EXPECT_EQ(Run({"-proxyPort:delete"}).exit_code, 0);
  EXPECT_EQ(ReadFile(SettingsFile()).find("ProxyPort"), std::string::npos);
}

TEST_F(ProgramRun, UrlModeNeverChangesTheSettings) {
  ProcessResult r = Run({"korvalenvi:-proxyHost:evil.example -proxyPort:1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// A double quote inside a link turns the rest of it into arguments of their own: they are not obeyed.
TEST_F(ProgramRun, ArgumentsAfterALinkChangeNoSettings) {
  ProcessResult r = Run({"korvalenvi:-update:x", "-proxyHost:127.0.0.1", "-proxyPort:9", "-proxyPass:pa55"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "Korvalen for Linux: a link runs on its own; 3 arguments after it were ignored\n");
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(ProgramRun, AboutShowsTheBoxAndStopsTheRest) {
  ProcessResult r = Run({"-about", "-proxyHost:after.example"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err.rfind("[About Korvalen for Linux]\nKorvalen for Linux\nVersion: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("Korvalen Error"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(ProgramRun, ABrokenSettingsFileIsReportedAndKept) {
  std::filesystem::create_directories(SettingsFile().parent_path());
  WriteFile(SettingsFile(), "<CONFIG");
  ProcessResult r = Run({"-proxyHost:x"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("[Korvalen Error]\nThe settings file ", 0), 0u) << r.err;
  EXPECT_EQ(ReadFile(SettingsFile()), "<CONFIG");
}

TEST_F(ProgramRun, HostileArgumentsEndCleanly) {
  const std::vector<std::vector<std::string>> cases = {
      {std::string(130000, 'a')},  // near the kernel's limit for one argument
      {"korvalenvi:" + std::string(100000, '"')},
      {"korvalenvi:\"-about"},
      {"\xff\xfe\xc3", "%", "%%", "\"", "korvalenvi:%"},
      {"korvalenvi:-proxyHost: \" \"\" -update:"},
  };
  for (const auto& arguments : cases) {
    ProcessResult r = Run(arguments);
    EXPECT_EQ(r.signal, 0) << arguments[0].substr(0, 30);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
  }
}

}  // namespace
}  // namespace korvalen::test
