// Both printer reports, run by the real program against the shared cupsd and a real local server. What the
// server receives is decoded and compared with what CUPS's own tools say.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cups_oracle.h"
#include "report_requests.h"
#include "support/job_server.h"
#include "support/tcp_listener.h"
#include "support/wait_until.h"

namespace korvalen::test {
namespace {

constexpr std::string_view kPrefix = "Korvalen Error: Failed to send list of installed printers to the URL ";

// Runs the program with env_, which a test may change first, for example to name another
// CUPS_SERVER. The oracle calls get the same env_, so both sides ask the same scheduler.
class PrinterReports : public testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ProgramPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env = env_;
    return RunProcess(argv, options);
  }

  TestEnv test_env_ = TestEnv::Load();
  TempDir temp_;
  // Must stay below test_env_ and temp_: members are initialised in order of declaration, and this
  // one is built from both.
  std::map<std::string, std::string> env_ = ProgramEnvironment(test_env_, temp_);
};

TEST_F(PrinterReports, BothReportsDescribeEveryQueueAsCupsSeesIt) {
  TempDir ppds;
  // The added attribute makes cupsd mark the queue as remote although its device is /dev/null. The
  // isNetwork check at the end of the test depends on it.
  WriteFile(ppds / "remote.ppd",
            ReadFile(TestsDir() / "fixtures/office-600.ppd") + "*APRemoteQueueID: \"\"\n");
  const std::string office_ppd = (TestsDir() / "fixtures/office-600.ppd").string();
  // Names that CUPS puts before the default queue, and one with letters outside ASCII.
  const ExtraQueue remote("aa-remote", (ppds / "remote.ppd").string(), {}, env_);
  const ExtraQueue shared("ab-shared", office_ppd, {"-o", "printer-is-shared=true"}, env_);
  const ExtraQueue unshared("ac-unshared", "raw", {"-o", "printer-is-shared=false"}, env_);
  const ExtraQueue foreign("Drücker-Büro-ñ", "raw", {}, env_);
  // The constructor does not fail the test by itself, so a queue that lpadmin refused would
  // otherwise show up later as a confusing mismatch.
  for (const ExtraQueue* queue : {&remote, &shared, &unshared, &foreign}) ASSERT_EQ(queue->error(), "");

  JobServer server(Json::array({{{"path", "/"}, {"body", "thanks"}}}));
  // One run sends both reports, and the checks below expect the list as the first request and the
  // details as the second.
  const ProcessResult r =
      Run({"-getPrinters:" + server.Url("/list?user=7"), "-getPrintersInfo:" + server.Url("/info?user=7")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<ServerRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);

  // Asked while the extra queues still exist, so they are part of the expected order.
  const std::vector<std::string> order = ExpectedPrinterOrder(env_);
  ASSERT_NE(order.front(), "aa-remote");  // the default is not first in CUPS's order
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/list");
  EXPECT_EQ(SentNames(requests[0], "user=7"), order);

  // The URL's own query is kept and the marker is joined with "&": "/info?user=7" becomes
  // "/info?user=7&printersInfo". The description itself is not in the target.
  EXPECT_EQ(requests[1].target, "/info?user=7&printersInfo");
  const Json sent = SentDescription(requests[1]);
  ASSERT_TRUE(sent.is_array());
  ASSERT_EQ(sent.size(), order.size()) << sent.dump(1);
  for (size_t i = 0; i < order.size(); ++i) {
    Json printer = sent[i];
    // An entry that holds an error may have no papers. Indexing a missing key would add a null,
    // and turning that into a vector throws.
    if (printer.contains("papers")) {
      std::vector<std::string> papers = printer["papers"];
      std::sort(papers.begin(), papers.end());
      printer["papers"] = papers;
    }
    // Comparing the dumps makes the order of the keys count as well as their values, and a failure
    // shows both texts in full.
    EXPECT_EQ(printer.dump(1), ExpectedDescription(test_env_, order[i], env_).dump(1));
  }
  // The facts these queues were made for, as the oracle could get them wrong too.
  const auto find = [&](const std::string& name) {
    // The result is dereferenced without a check, so the name must be one that was sent.
    return *std::find_if(sent.begin(), sent.end(), [&](const Json& p) { return p["name"] == name; });
  };
  EXPECT_EQ(find("aa-remote")["isNetwork"], true);
  EXPECT_EQ(find("ab-shared")["isShared"], true);
  // A raw queue has no PPD; its trays must still be sent, as an empty array and not as null.
  EXPECT_EQ(find("ac-unshared")["trays"], Json::array());
  // This queue is not made here: the shared cupsd must already have it, with a PPD that offers
  // more than one duplex choice.
  EXPECT_EQ(find("everywhere")["duplex"], true);
  EXPECT_EQ(find(order.front())["isDefault"], true);
}

TEST_F(PrinterReports, ADownSchedulerStillSendsTheErrorForm) {
  // Relies on nothing listening on port 1 of the loopback address, so the connection to the
  // scheduler is refused.
  env_["CUPS_SERVER"] = "127.0.0.1:1";
  JobServer server(Json::array({{{"path", "/"}, {"body", "thanks"}}}));
  const ProcessResult r = Run({"-getPrintersInfo:" + server.Url("/info")});
  // The run counts as a success because the report was delivered, even though what it carries is
  // an error.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(server.Requests().size(), 1u);
  const Json sent = SentDescription(server.Requests()[0]);
  // The error form is an array of one object whose single key is "error", so a receiver can still
  // read it as a list of printers.
  ASSERT_EQ(sent.size(), 1u) << sent.dump();
  ASSERT_EQ(sent[0].size(), 1u) << sent.dump();
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(sent[0]["error"].get<std::string>().rfind("Unable to list the printers: ", 0), 0u) << sent.dump();
}

TEST_F(PrinterReports, FailuresShowTheReportWithTheUrlAsGiven) {
  // The one answer set up here is a 404, which gives the first two cases a server that replies but
  // refuses the report.
  JobServer server(Json::array({{{"path", "/gone"}, {"status", 404}, {"body", "no such page"}}}));
  struct Case {
    std::vector<std::string> arguments;
    std::string expected_start;
  };
  // The query is there to show that the error text repeats the URL as typed, without the
  // parameters the program adds when it sends.
  const std::string gone = server.Url("/gone?k=1");
  const std::string closed = "http://127.0.0.1:1/list?k=1";
  // No HTTP answer ever arrives from this address, which the report shows as status code -1.
  const Case cases[] = {
      {{"-getPrinters:" + gone},
       "[Error Report - Korvalen Processor]\n" + std::string(kPrefix) + gone +
           " (Status Code: 404).\n\nHeaders received from that URL:"},
      {{"-getPrintersInfo:" + gone},
       "[Error Report - Korvalen Processor]\n" + std::string(kPrefix) + gone +
           " (Status Code: 404).\n\nHeaders received from that URL:"},
      {{"-getPrintersInfo:" + closed},
       "[Error Report - Korvalen Processor]\n" + std::string(kPrefix) + closed +
           " (Status Code: -1).\n\nStack Trace: HTTP Code: -1 - Error: "},
      // A proxy port that is not a number ends the exchange before any attempt.
      {{"-proxyHost:127.0.0.1", "-proxyPort:80a", "-getPrinters:" + gone},
       "[Korvalen Error]\nConnection to URL '" + gone + "' failed.\nError Description: "},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Run(c.arguments);
    EXPECT_EQ(r.exit_code, 1);
    // Compares the start alone, since the headers, stack trace and error description that follow
    // vary between runs.
    EXPECT_EQ(r.err.rfind(c.expected_start, 0), 0u) << r.err;
  }
  // Of the four runs the first two reach this server: the third goes to the closed port, and the
  // fourth stops at its proxy port "80a".
  EXPECT_EQ(server.Requests().size(), 2u);
  // Index 1 is the -getPrintersInfo run, as the cases run in turn. It shows that the details had
  // been sent in the body before the 404 came back.
  EXPECT_NE(server.Requests()[1].body.find("printersInfoContent="), std::string::npos);
}

// A cupsd of its own without a single queue, for the reports of a computer without printers.
class EmptyCupsd {
 public:
  EmptyCupsd() {
    // Has to be set before the configuration is written, as the Listen line and Server() both use
    // it.
    port_ = ClosedPort();  // free for the cupsd to take
    const std::filesystem::path root = dir_.path();
    for (const char* sub : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "logs"})
      std::filesystem::create_directories(root / sub);
    // Mode 0711: the user lp, named in cups-files.conf below, can pass through to the folders
    // inside but cannot list this one.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_exec);
    WriteFile(root / "etc/cupsd.conf", "LogLevel warn\nListen 127.0.0.1:" + std::to_string(port_) +
                                           "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    const std::string r = root.string();
    // Configuration, spool, cache, state and logs all lie in the temporary folder, so no queue of
    // the shared cupsd is seen here. The programs and data files are still the installed ones.
    WriteFile(root / "etc/cups-files.conf",
              "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r +
                  "/spool/tmp\nCacheDir " + r + "/cache\nStateDir " + r +
                  "/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n" + "ErrorLog " + r +
                  "/logs/error_log\nAccessLog " + r + "/logs/access_log\nPageLog " + r +
                  "/logs/page_log\nPrintcap " + r + "/printcap\nUser lp\nGroup lp\nSystemGroup root\n");
    // -f keeps cupsd in the foreground; otherwise it would detach and BackgroundProcess would hold
    // a process that has already ended.
    cupsd_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"cupsd", "-f", "-c", r + "/etc/cupsd.conf", "-s",
                                 r + "/etc/cups-files.conf"},
        BaseEnvironment());
    // cupsd needs a moment before it answers. On a timeout its error log is the quickest way to
    // see which setting it refused.
    WaitUntil([this] { return Running(); }, std::chrono::seconds(10),
              "the cupsd without queues to run on " + Server(),
              [&] { return "--- its error_log ---\n" + ReadFile(root / "logs/error_log"); });
  }

  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  bool Running() const {
    auto env = BaseEnvironment();
    env["CUPS_SERVER"] = Server();
    // lpstat -r exits 0 with cupsd down too: only its text tells.
    return TryTool({"lpstat", "-r"}, env).out.find("is running") != std::string::npos;
  }

 private:
  TempDir dir_;
  int port_ = 0;
  // Declared after dir_, so it is destroyed first, while the folder the process writes to still
  // exists.
  std::unique_ptr<BackgroundProcess> cupsd_;
};

TEST_F(PrinterReports, WithoutPrintersTheListIsEmptyAndTheDetailsAnEmptyArray) {
  EmptyCupsd cupsd;
  // With no scheduler the program would send the error form, and the checks below would blame the
  // report instead of the cupsd.
  ASSERT_TRUE(cupsd.Running()) << "the empty cupsd did not start";
  // Must come before Run, which copies env_ into the options of the process.
  env_["CUPS_SERVER"] = cupsd.Server();
  JobServer server(Json::array({{{"path", "/"}, {"body", "thanks"}}}));
  const ProcessResult r =
      Run({"-getPrinters:" + server.Url("/list?u=1"), "-getPrintersInfo:" + server.Url("/info?u=1")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<ServerRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The parameter is sent even when there is nothing to list, so the server can tell an empty list
  // from a missing one.
  EXPECT_EQ(requests[0].query, "u=1&printers=");
  // An empty array means no printers; a scheduler that cannot be reached gives an array with one
  // error object instead.
  EXPECT_EQ(SentDescription(requests[1]), Json::array());
}

TEST_F(PrinterReports, AQueueWhosePpdCannotBeReadIsStillDescribedFromTheSpooler) {
  const ExtraQueue lost("aa-lost-ppd", (TestsDir() / "fixtures/office-600.ppd").string(), {}, env_);
  ASSERT_EQ(lost.error(), "");
  // The file is deleted behind the back of cupsd, after lpadmin has set up the queue, so the
  // spooler still holds what it read from the PPD.
  std::filesystem::remove(std::filesystem::path(test_env_.json()["cups"]["ppd_dir"].get<std::string>()) /
                          "aa-lost-ppd.ppd");
  // -l needs the PPD itself, so its error proves that the deletion hit the right file. Without
  // this check the test could pass with the PPD still in place.
  const ToolResult options = TryTool({"lpoptions", "-p", "aa-lost-ppd", "-l"}, env_);
  ASSERT_NE(options.err.find("Unable to get PPD file"), std::string::npos) << "the PPD is still there";

  JobServer server(Json::array({{{"path", "/"}, {"body", "thanks"}}}));
  const ProcessResult r = Run({"-getPrintersInfo:" + server.Url("/info")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(server.Requests().size(), 1u);
  const Json sent = SentDescription(server.Requests()[0]);
  const std::vector<std::string> order = ExpectedPrinterOrder(env_);
  ASSERT_EQ(sent.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(sent[i]["name"], order[i]);
    // This queue cannot be compared with the oracle, which reads the deleted file and would fall
    // back to 300 dpi and no trays.
    if (order[i] == "aa-lost-ppd") {
      // What the spooler itself still knows of the queue; the PPD's own names are gone with the file.
      EXPECT_FALSE(sent[i].contains("error")) << sent[i].dump();
      EXPECT_EQ(sent[i]["portName"], "file:///dev/null");
      // 600 and not the fallback of 300 shows that the value came from what the spooler kept.
      EXPECT_EQ(sent[i]["hRes"], 600);
      // Checks just that some papers are sent, because the names the PPD gave them can no longer
      // be looked up.
      EXPECT_FALSE(sent[i]["papers"].empty()) << sent[i].dump();
    } else {
      // The other queues must be described in full, so one lost PPD does not spoil its neighbours.
      // Papers are sorted on a copy to match the oracle.
      Json printer = sent[i];
      if (printer.contains("papers")) {
        std::vector<std::string> papers = printer["papers"];
        std::sort(papers.begin(), papers.end());
        printer["papers"] = papers;
      }
      EXPECT_EQ(printer.dump(1), ExpectedDescription(test_env_, order[i], env_).dump(1)) << "beside it";
    }
  }
}

}  // namespace
}  // namespace korvalen::test
