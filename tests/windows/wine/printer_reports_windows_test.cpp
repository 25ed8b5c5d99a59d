// Both printer reports of the Windows build's program under Wine, whose spooler lists the shared cupsd's
// queues through its CUPS port: the names in the order CUPS's tools give them with the default first, and
// what each queue's PPD states as Wine's driver reads it. Wine adds what no PPD says (an automatic tray; a
// generic PPD for a raw queue), so PPD facts are checked as contained, not as the whole list.
#include <gtest/gtest.h>

#include <algorithm>

#include "integration/reports/cups_oracle.h"
#include "integration/reports/report_requests.h"
#include "support/job_server.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

bool Contains(const Json& list, const std::vector<std::string>& names) {
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  });
}

TEST(WindowsPrinterReports, BothReportsDescribeEveryQueueAsTheSpoolerSeesIt) {
  const TestEnv test_env = TestEnv::Load();
  TempDir temp;
  const std::map<std::string, std::string> env = ProgramEnvironment(test_env, temp);
  // A name outside ASCII crosses the spooler's UTF-16 both ways; an added queue is listed at once.
  const ExtraQueue foreign("Drücker-Büro-ñ", (TestsDir() / "fixtures/office-600.ppd").string(), {}, env);
  ASSERT_EQ(foreign.error(), "");

  JobServer server(Json::array({{{"path", "/"}, {"body", "thanks"}}}));
  std::vector<std::string> argv = ProgramCommand();
  argv.insert(argv.end(), {"-getPrinters:" + server.Url("/list?user=7"),
                           "-getPrintersInfo:" + server.Url("/info?user=7")});
  ProcessOptions options;
  options.env = env;
  options.timeout = std::chrono::seconds(120);
  const ProcessResult r = RunProcess(argv, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<ServerRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);

  const std::vector<std::string> order = ExpectedPrinterOrder(env);
  EXPECT_EQ(SentNames(requests[0], "user=7"), order);
  const Json sent = SentDescription(requests[1]);
  ASSERT_EQ(sent.size(), order.size()) << sent.dump(1);
  for (size_t i = 0; i < order.size(); ++i) {
    const Json& printer = sent[i];
    SCOPED_TRACE(printer.dump());
    EXPECT_EQ(printer["name"], order[i]);
    EXPECT_EQ(printer["isDefault"], i == 0);
    EXPECT_EQ(printer["portName"], "CUPS:" + order[i]);
    EXPECT_EQ(printer["isLocal"], true);
    EXPECT_EQ(printer["isConnected"], true);
    const PpdFacts ppd = QueuePpdFacts(test_env, order[i]);
    if (!ppd.has_ppd) {
      EXPECT_FALSE(printer["papers"].empty());
      continue;
    }
    EXPECT_EQ(printer["hRes"], ppd.dpi);
    EXPECT_EQ(printer["vRes"], ppd.dpi);
    EXPECT_TRUE(Contains(printer["trays"], ppd.trays));
    EXPECT_TRUE(Contains(printer["papers"], ppd.papers));
    EXPECT_EQ(printer["duplex"], ppd.duplex);
  }
}

}  // namespace
}  // namespace korvalen::test
