/*
 * Gives the printer tests one CUPS client per process, made on first use and kept in State().
 * CupsTest takes the server address and home from it and passes both to the CUPS tools, and
 * TestQueue adds and deletes its queue the same way. SetUpTestSuite must run first, because
 * State() is null until then.
 */
#include "cups_test.h"

#include <cups/cups.h>

#include <memory>
#include <optional>
#include <regex>

#include "support/cups_client.h"

namespace korvalen::printer::test {

namespace {

std::unique_ptr<korvalen::test::CupsClient>& State() {
  static std::unique_ptr<korvalen::test::CupsClient> state;
  return state;
}

std::filesystem::path OfficePpd() {
  return korvalen::test::TestsDir() / "fixtures/office-600.ppd";
}

}  // namespace

void CupsTest::SetUpTestSuite() {
  // Runs again for each suite derived from CupsTest; the check keeps the first client, so later
  // suites share its server and home.
  if (State()) return;
  State() = std::make_unique<korvalen::test::CupsClient>();
}

void CupsTest::SetUp() {
  std::filesystem::remove_all(Home() / ".cups");
  cupsSetServer(nullptr);
}

const korvalen::test::TestEnv& CupsTest::Env() {
  return State()->env();
}

std::filesystem::path CupsTest::Home() {
  return State()->home();
}

korvalen::test::ToolResult CupsTest::Cups(const std::vector<std::string>& argv) {
  korvalen::test::ToolEnvironment env = korvalen::test::BaseEnvironment();
  env["CUPS_SERVER"] = Env().CupsServer();
  env["HOME"] = Home().string();
  return korvalen::test::TryTool(argv, env);
}

TestQueue::TestQueue(std::string name, const std::string& model, const std::vector<std::string>& extra)
    : name_(std::move(name)), capture_(folder_.path()) {
  // After -p, -E enables the queue and makes it accept jobs; before it, lpadmin would take -E as a
  // request for encryption.
  std::vector<std::string> argv = {"lpadmin", "-p", name_,
                                   "-E",      "-v", "korvalen-capture:" + capture_.string()};
  if (model == "raw") {
    argv.insert(argv.end(), {"-m", "raw"});
  } else {
    argv.insert(argv.end(), {"-P", model});
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  const auto result = CupsTest::Cups(argv);
  created_ = result.exit_code == 0;
  error_ = result.err;
}

TestQueue::~TestQueue() {
  // Runs before folder_ is destroyed, so the queue is deleted while its capture folder still
  // exists.
  if (created_) CupsTest::Cups({"lpadmin", "-x", name_});
}

std::filesystem::path OfficePpdWith(const korvalen::test::TempDir& dir, const std::string& extra_lines) {
  const auto path = dir / "office-copy.ppd";
  korvalen::test::WriteFile(path, korvalen::test::ReadFile(OfficePpd()) + extra_lines);
  return path;
}

std::string PdfText(const std::filesystem::path& pdf) {
  return korvalen::test::RunTool({"pdftotext", pdf.string(), "-"});
}

std::string PdfPageSize(const std::filesystem::path& pdf, int page) {
  const std::string number = std::to_string(page);
  const std::string info = korvalen::test::RunTool({"pdfinfo", "-f", number, "-l", number, pdf.string()});
  std::smatch match;
  // Without a match the whole pdfinfo output is returned, so a failed comparison shows what the
  // tool said.
  if (!std::regex_search(info, match, std::regex("Page +" + number + " size: +([^\n]*)"))) return info;
  return match[1];
}

}  // namespace korvalen::printer::test
