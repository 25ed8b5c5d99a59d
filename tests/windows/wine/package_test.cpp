// The Windows package under Wine, in a prefix of its own as on a computer that never had the program:
// installed without a window, it prints a label, an image and a PDF document from a korvalenvi: link that the
// system hands to it, and its uninstaller takes away everything it added.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "common/base64.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "support/cups_capture.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

// A Wine folder for the test alone; its server and programs end with the test.
class OwnPrefix {
 public:
  explicit OwnPrefix(const TempDir& temp) : folder_(temp / "wine") {}
  ~OwnPrefix() {
    ProcessOptions options;
    options.env = BaseEnvironment();
    options.env["WINEPREFIX"] = (folder_ / "prefix").string();
    RunProcess({"wineserver", "-k"}, options);
  }
  OwnPrefix(const OwnPrefix&) = delete;
  OwnPrefix& operator=(const OwnPrefix&) = delete;

  ProcessResult Run(const std::vector<std::string>& arguments,
                    std::map<std::string, std::string> env = BaseEnvironment()) const {
    std::vector<std::string> argv = {WindowsToolCommand("")[0], folder_.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env = std::move(env);
    options.timeout = std::chrono::seconds(120);
    return RunProcess(argv, options);
  }
  std::filesystem::path ProgramFolder() const {
    return folder_ / "prefix" / "drive_c" / "Program Files" / "Korvalen";
  }

 private:
  std::filesystem::path folder_;
};

TEST(WindowsPackage, InstallsPrintsFromALinkAndUninstallsWithoutATrace) {
  const char* bin = std::getenv("KORVALEN_WINDOWS_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::filesystem::path package = std::filesystem::path(bin).parent_path() / KORVALEN_PACKAGE_FILE;
  ASSERT_TRUE(std::filesystem::exists(package)) << package;
  TempDir temp;
  const OwnPrefix prefix(temp);

  const ProcessResult install = prefix.Run({package.string(), "/S"});
  ASSERT_EQ(install.exit_code, 0) << install.err;
  const std::filesystem::path folder = prefix.ProgramFolder();
  for (const char* file :
       {"korvalen.exe", "korvalen-printing.dll", "korvalen-reports.dll", "img.lib", "wpdfwin.lib",
        "uninstall.exe", "licenses/libzip-1.7.3-1/copyright", "licenses/mingw-w64-common/copyright"})
    EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
  std::set<std::string> licensed;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "licenses"))
    if (std::filesystem::exists(entry.path() / "copyright"))
      licensed.insert(entry.path().filename().string().substr(0, entry.path().filename().string().find('-')));
  for (const char* source : {"poppler", "freetype", "freeimage", "tiff"})
    EXPECT_TRUE(licensed.contains(source));
  const ProcessResult handler = prefix.Run({"reg", "query", "HKCR\\korvalenvi\\shell\\open\\command"});
  EXPECT_NE(handler.out.find("\"C:\\Program Files\\Korvalen\\korvalen.exe\" \"%1\""), std::string::npos)
      << handler.out;

  // The link goes to the system, as a browser hands it over, and the system starts the program for it: a
  // label, an image that the installed image library decodes and a PDF that the installed engine draws.
  std::map<std::string, std::string> env = ProgramEnvironment(temp);
  ProcessOptions tool;
  tool.env = env;
  ASSERT_EQ(
      RunProcess({"convert", "-size", "40x40", "xc:black", (temp / "dot.png").string()}, tool).exit_code, 0);
  WritePdf(temp / "pages.pdf", NumberedPages(2));
  CaptureFolder capture(TestEnv::Load(), "raw-capture");
  CaptureFolder office(TestEnv::Load(), "office-600");
  JobServer server(nlohmann::json::array(
      {{{"path", "/job"},
        {"body_base64",
         Base64Encode(JobGroup(
             {{"installed label\n", PrinterRecord(1, "raw-capture")},
              {"qvbPF:dot.png|" + ReadFile(temp / "dot.png"), PrinterRecord(1, "office-600")},
              {"qvbPF:pages.wpdf|" + ReadFile(temp / "pages.pdf") + OptionsTrailer("0|0|A|0|0|N|0|D|0|0|0"),
               PrinterRecord(1, "office-600")}}))}}}));
  env["KORVALEN_CONSOLE_UI"] = "1";
  const ProcessResult link = prefix.Run({"start", "/wait", "korvalenvi:" + server.Url("/job?id=8")}, env);
  EXPECT_EQ(link.exit_code, 0) << link.err;
  EXPECT_EQ(capture.WaitForNew(1).at(0).data, "installed label\n");
  const std::vector<CapturedJob> documents = office.WaitForNew(2);
  EXPECT_EQ(documents.at(0).info["title"], "dot.png");
  EXPECT_EQ(documents.at(1).info["title"], "pages.wpdf");
  WriteFile(temp / "printed.pdf", documents.at(1).data);
  const std::string info = RunProcess({"pdfinfo", (temp / "printed.pdf").string()}, tool).out;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;

  // The uninstaller runs from a copy of itself, so the folder can go; it is not waited for.
  const ProcessResult uninstall = prefix.Run({(folder / "uninstall.exe").string(), "/S"});
  EXPECT_EQ(uninstall.exit_code, 0) << uninstall.err;
  WaitUntil([&] { return !std::filesystem::exists(folder); }, std::chrono::seconds(30),
            "the uninstaller to remove " + folder.string());
  for (const char* key :
       {"HKCR\\korvalenvi", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvalen"})
    EXPECT_NE(prefix.Run({"reg", "query", key}).exit_code, 0) << key << " is left";
}

}  // namespace
}  // namespace korvalen::test
