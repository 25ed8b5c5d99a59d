// Single files and ZIP packages as the real program receives them: a korvalenvi: link to the local job
// server, whose job container carries them, printed on the shared cupsd's capture queues.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "common/base64.h"
#include "support/cups_capture.h"
#include "support/process.h"
#include "support/program_job.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

// Black 10-point text, portrait, left-aligned, one-inch margins: the first line of a text job file.
constexpr char kTextHeader[] = "0|0|DejaVu Sans|10|0|0|0|0|000000|1|1|1|1\n";

// A ZIP archive written by Python's zipfile: deflated members, in the order given.
std::string PythonZip(const std::vector<std::pair<std::string, std::string>>& members) {
  TempDir dir;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, bytes] : members) list.push_back({name, Base64Encode(bytes)});
  ProcessOptions options;
  options.env = BaseEnvironment();
  options.input = list.dump();
  const ProcessResult result =
      RunProcess({"/usr/bin/python3", "-c",
                  "import base64, json, sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                  "    for name, data in json.load(sys.stdin): z.writestr(name, base64.b64decode(data))\n",
                  (dir / "p.zip").string()},
                 options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return ReadFile(dir / "p.zip");
}

std::string PdfText(const CapturedJob& job) {
  ProcessOptions options;
  options.env = BaseEnvironment();
  return RunProcess({"pdftotext", job.file.string(), "-"}, options).out;
}

bool HasText(const CapturedJob& job, const std::string& text) {
  return PdfText(job).find(text) != std::string::npos;
}

class ProgramPackage : public testing::Test {
 protected:
  ProcessResult RunJob(const std::vector<std::pair<std::string, std::string>>& jobs) {
    std::vector<std::pair<std::string, std::string>> container;
    for (const auto& [content, printer] : jobs) container.emplace_back(content, InstalledPrinter(printer));
    return RunProgramOnJob(JobGroup(container), environment_);
  }

  std::filesystem::path TempFolder() const {
    return temp_ / "tmp" / ("korvalen-" + std::to_string(::getuid()));
  }
  // Everything the runs of the test left in the private folder, relative to it.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TempFolder()))
      left.push_back(entry.path().lexically_relative(TempFolder()).string());
    std::sort(left.begin(), left.end());
    return left;
  }
  // Every path below the temporary folder of the test (where the program's private folder is).
  std::vector<std::string> FilesOutsideThePrivateFolder() const {
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.path())) {
      const std::string path = entry.path().string();
      if (path.rfind(TempFolder().string(), 0) != 0 && path.rfind((temp_ / "home").string(), 0) != 0 &&
          entry.path() != temp_ / "tmp")
        outside.push_back(path);
    }
    return outside;
  }

  // Sends one more text file to `queue` and checks that it is the next job there: a job wrongly printed
  // before it would arrive first, since a queue prints in order.
  void ExpectNothingElseOn(CaptureFolder& capture, const std::string& queue) {
    RunJob({{"qvbPF:sentinel.wtxt|" + std::string(kTextHeader) + "Sentinel", queue}});
    EXPECT_TRUE(HasText(capture.WaitForNew(1).at(0), "Sentinel")) << "something else was printed";
  }

  TestEnv env_ = TestEnv::Load();
  TempDir temp_;
  std::map<std::string, std::string> environment_ = ProgramEnvironment(env_, temp_);
  CaptureFolder office_{env_, "office-600"};
  CaptureFolder raw_{env_, "raw-capture"};
};

TEST_F(ProgramPackage, AGroupPrintsInCollationOrderWithItsCopiesPrintersAndKeptFiles) {
  const std::string plain = "Plain bytes that the raw queue passes through.\n";
  const std::string zip = PythonZip({
      {"e DEL=F_PRINT_TO_Default.wtxt", std::string(kTextHeader) + "Fifth document"},
      {"B.wtxt", std::string(kTextHeader) + "Second document"},
      {"d.wtxt", std::string(kTextHeader) + "Fourth document"},
      {"c_PRINT_TO_raw-capturePFC=2.txt", plain},
      {"aPFC=3.wtxt", std::string(kTextHeader) + "First document"},
  });
  const ProcessResult r = RunJob({{"qvbPFG:" + zip, "office-600"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const std::vector<CapturedJob> office = office_.WaitForNew(3);
  EXPECT_TRUE(HasText(office[0], "First document")) << PdfText(office[0]);
  EXPECT_EQ(office[0].info.value("copies", 0), 3) << office[0].info.dump();
  EXPECT_TRUE(HasText(office[1], "Second document")) << PdfText(office[1]);
  EXPECT_TRUE(HasText(office[2], "Fifth document")) << PdfText(office[2]);
  // The print-to file goes to the queue its name selected, one job with its copies; the next file without
  // a printer in its name stays there.
  const std::vector<CapturedJob> raw = raw_.WaitForNew(2);
  EXPECT_EQ(raw[0].data, plain);
  EXPECT_EQ(raw[0].info.value("copies", 0), 2) << raw[0].info.dump();
  EXPECT_TRUE(HasText(raw[1], "Fourth document")) << PdfText(raw[1]);
  ExpectNothingElseOn(office_, "office-600");

  // Only the kept file outlives the run, in the run's own working folder; the package, its other members
  // and the print-to file (the spooler has read it) are gone.
  const std::vector<std::string> left = LeftBehind();
  ASSERT_EQ(left.size(), 3u) << testing::PrintToString(left);
  EXPECT_TRUE(left[0].starts_with("run-")) << left[0];
  EXPECT_EQ(std::filesystem::path(left[1]).extension(), ".dir");
  EXPECT_EQ(std::filesystem::path(left[2]).filename(), "e DEL=F_PRINT_TO_Default.wtxt");
  EXPECT_EQ(std::filesystem::status(TempFolder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(ProgramPackage, SingleFilesPrintOnTheirPrinterAndNothingStays) {
  const std::string text = "A plain text note for the spooler's own filters.\n";
  const ProcessResult r = RunJob({
      {"qvbPF:PFC=2note.txt|" + text, "office-600"},
      {"qvbPF:sub/report.wtxt|" + std::string(kTextHeader) + "Report paragraph", "raw-capture"},
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // Submitted once, with its copies, as it is; the spooler recognised the text and its own filter made the
  // PDF.
  const CapturedJob note = office_.WaitForNew(1).at(0);
  EXPECT_EQ(note.info.value("title", ""), "note.txt");
  EXPECT_EQ(note.info.value("copies", 0), 2);
  EXPECT_EQ(note.info.value("content_type", ""), "text/plain");
  EXPECT_EQ(note.data.rfind("%PDF", 0), 0u);
  EXPECT_TRUE(HasText(raw_.WaitForNew(1).at(0), "Report paragraph"));
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{}) << "nothing asked to be kept";
  ExpectNothingElseOn(office_, "office-600");
}

// The spooler would take these as data (a script even prints as text), yet a program is never handed on,
// as on Windows, where the type's program could run it: the box names it, and the raw queue, which takes
// anything as it is, gets nothing.
TEST_F(ProgramPackage, ProgramsScriptsAndLaunchersAreRefusedAndNeverReachTheSpooler) {
  const std::string script = "#!/bin/sh\necho probe\n";
  const struct {
    std::string content;
    std::string name;
    std::string type;
  } cases[] = {
      {"qvbPF:probe.sh|" + script, "probe.sh", ".sh"},
      {"qvbPF:PROBE.EXE|MZ\x90 a program's first bytes", "PROBE.EXE", ".exe"},
      {"qvbPF:launch.desktop|[Desktop Entry]\nType=Application\nExec=sh -c true\n", "launch.desktop",
       ".desktop"},
      {"qvbPFG:" + PythonZip({{"01-probe.exe", "MZ"}}), "01-probe.exe", ".exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunJob({{c.content, "raw-capture"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Printing program (" + c.type +
                         ") files is not available in this version of Korvalen: \"" + c.name +
                         "\" was not printed."),
              std::string::npos)
        << r.err;
  }
  ExpectNothingElseOn(raw_, "raw-capture");
  for (const std::string& left : LeftBehind()) EXPECT_EQ(left.find("probe"), std::string::npos) << left;
}

// Control characters in member names, which the spooler refuses in a title, print under the code page 437
// glyphs that libzip reads them as; DEL too, which libzip leaves as it is.
TEST_F(ProgramPackage, ControlCharactersOfMemberNamesBecomeGlyphsInTheJobTitle) {
  const std::string zip = PythonZip({
      {"a\x7f"
       "del.wtxt",
       std::string(kTextHeader) + "Delete"},
      {"b\x1b.wtxt", std::string(kTextHeader) + "Escape"},
  });
  const ProcessResult r = RunJob({{"qvbPFG:" + zip, "office-600"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<CapturedJob> office = office_.WaitForNew(2);
  EXPECT_EQ(office[0].info.value("title", ""), "a\u2302del.wtxt");
  EXPECT_EQ(office[1].info.value("title", ""), "b\u2190.wtxt");
}

TEST_F(ProgramPackage, AnUnknownPrinterStopsTheRestOfThePackage) {
  const std::string zip = PythonZip({
      {"1.wtxt", std::string(kTextHeader) + "One"},
      {"2_PRINT_TO_BACKSLASHCHARbackslashcharserverBACKSLASHCHARLabel Printer.wtxt",
       std::string(kTextHeader) + "Two"},
      {"3.wtxt", std::string(kTextHeader) + "Three"},
  });
  const ProcessResult r = RunJob({{"qvbPFG:" + zip, "office-600"}});
  EXPECT_NE(r.err.find("The specified printer name \"\\\\server\\Label Printer\" does not exist or is not "
                       "installed in this machine."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(HasText(office_.WaitForNew(1).at(0), "One"));
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{}) << "the files not printed go with the run";
  ExpectNothingElseOn(office_, "office-600");
}

TEST_F(ProgramPackage, PackagesAndFilesThatCannotBeReadPrintNothing) {
  std::string damaged = PythonZip({{"1.wtxt", std::string(kTextHeader) + "One"},
                                   {"2.wtxt", std::string(kTextHeader) + "Two, later damaged"}});
  damaged[damaged.find("PK\x03\x04", 4) - 3] ^= 0x55;  // inside the deflated data of the first member
  const struct {
    std::string name;
    std::string content;
    std::string message;
  } cases[] = {
      {"a member that climbs out", "qvbPFG:" + PythonZip({{"1.wtxt", "x"}, {"../escape.wtxt", "x"}}),
       "The package member \"../escape.wtxt\" points outside its folder"},
      {"a member that climbs out with backslashes",
       "qvbPFG:" + PythonZip({{"1.wtxt", "x"}, {"a\\..\\..\\escape.wtxt", "x"}}),
       "points outside its folder"},
      {"a damaged member", "qvbPFG:" + damaged, "The package member \"1.wtxt\" is damaged"},
      {"not an archive", "qvbPFG:this is no ZIP archive", "The package cannot be opened"},
      {"a single file without a name", "qvbPF:no bar here",
       "The print job's file has no name: nothing was printed."},
      {"a single file named ..", "qvbPF:..|x", "Invalid file name \"..\""},
      {"a single file named .", "qvbPF:.|x", "Invalid file name \".\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunJob({{c.content, "office-600"}});
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(FilesOutsideThePrivateFolder(), std::vector<std::string>{});
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  }
  ExpectNothingElseOn(office_, "office-600");
}

}  // namespace
}  // namespace korvalen::test
