// The ping and the version report, run by the real program against a real local server.
#include <gtest/gtest.h>

#include "common/url_escape.h"
#include "net_test_support.h"
#include "settings/client_version.h"
#include "support/job_server.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

constexpr std::string_view kReportTitle = "Error Report - Korvalen Processor";
// The URL follows directly, so the space at the end belongs to the expected text.
constexpr std::string_view kPrefix = "Korvalen Error: Failed to send ZELT Version to the URL ";

class VersionReport : public testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& arguments) { return RunKorvalen(arguments, env_); }

  TempDir temp_;
  // Made from temp_, which therefore has to be declared first. Each test has a fixture object of
  // its own, so variables added to env_ do not reach other tests.
  std::map<std::string, std::string> env_ = ProgramEnvironment(temp_);
};

TEST_F(VersionReport, A2xxAnswerShowsNothingAndTheServerLearnsTheVersion) {
  // Answers are chosen in order of preference and "/" also serves /ping, so the entry for /client
  // has to come first. The two entries cover an answer without a body and one with a body.
  JobServer server(Answers({{{"path", "/client"}, {"status", 204}}, {{"path", "/"}, {"body", "pong"}}}));
  // Proxy variables of the environment must not matter: only the settings file names a proxy.
  env_["http_proxy"] = env_["HTTPS_PROXY"] = env_["ALL_PROXY"] = "http://127.0.0.1:1";
  const std::string version = std::string(settings::kClientVersion);
  // Each target is what the server should see: the URL of the command with "&zeltVer=" and the
  // version behind it.
  const struct {
    std::vector<std::string> arguments;
    std::string target;
  } cases[] = {
      {{"-getZeltVersion:" + server.Url("/client?id=7")}, "/client?id=7&zeltVer=" + version},
      {{server.Url("/ping?zeltping=1")}, "/ping?zeltping=1&zeltVer=" + version},
      // As a browser starts it: the whole percent-encoded URL behind the scheme.
      {{"korvalenvi:" + PercentEncode(server.Url("/ping?zeltping"))}, "/ping?zeltping&zeltVer=" + version},
      // "&" is appended even to a URL without a query.
      {{"-getZeltVersion:" + server.Url("/client")}, "/client&zeltVer=" + version},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Run(c.arguments);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Boxes and reports of the console program go to stderr, so an empty stderr means nothing was
    // shown.
    EXPECT_EQ(r.err, "");
    // The runs follow one another against the same server, so the last request belongs to this
    // case.
    const ServerRequest last = server.Requests().back();
    EXPECT_EQ(last.method, "GET");
    EXPECT_EQ(last.target, c.target);
    EXPECT_EQ(last.Header("User-Agent"), ExpectedUserAgent());
    // Wine's WinHTTP decompresses nothing, so the Windows program asks for no compression there.
    if (!TestsWindowsProgram()) {
      EXPECT_NE(last.Header("Accept-Encoding").find("gzip"), std::string::npos);
    }
    // A proxy would have added Via, as tinyproxy does; an absent header reads as empty text.
    EXPECT_EQ(last.Header("Via"), "");
  }
  // One request per run: a retry after a good answer would make the number larger.
  EXPECT_EQ(server.Requests().size(), std::size(cases));
}

TEST_F(VersionReport, AnErrorStatusShowsTheReportWithoutStackTrace) {
  JobServer server(
      {{{"path", "/missing"}, {"status", 404}, {"headers", {{"X-Test", "one"}}}, {"body", "not found"}},
       {{"path", "/moved"}, {"status", 302}, {"headers", {{"Location", "/elsewhere"}}}, {"body", ""}}});
  // The expected part starts behind the URL. The headers follow the status directly, so a "Stack
  // Trace: " section between them would fail the comparison. Content-Length 9 is the length of
  // "not found".
  const struct {
    std::string url;
    std::string expected_report;
  } cases[] = {
      {server.Url("/missing?zeltping=1"),
       "(Status Code: 404).\r\n\r\n"
       "Headers received from that URL:\r\n\r\n"
       "Server: *\r\nDate: *\r\nX-Test: one\r\nContent-Length: 9\r\n\r\n\r\n"
       "Content received from that URL:\r\n\r\nnot found"},
      // A redirection is an answer: it is not followed.
      {server.Url("/moved?zeltping=1"),
       "(Status Code: 302).\r\n\r\n"
       "Headers received from that URL:\r\n\r\n"
       "Server: *\r\nDate: *\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n\r\n"
       "Content received from that URL:\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Run({c.url});
    EXPECT_EQ(r.exit_code, 1);
    // Only the values of Date and Server are masked; everything else on stderr has to match, down
    // to the blank lines.
    EXPECT_EQ(WithoutVaryingHeaders(r.err),
              ConsoleBlock(kReportTitle, std::string(kPrefix) + c.url + " " + c.expected_report));
  }
  // A third request would mean that the 404 was retried or that the redirection to /elsewhere was
  // followed.
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests().back().path, "/moved");
}

TEST_F(VersionReport, AnUnreachableServerIsTriedSevenTimes) {
  for (const bool version_report : {false, true}) {
    // A version report URL must not carry the ping marker: the dispatcher would take the word for a ping.
    const std::string url =
        version_report ? "http://127.0.0.1:1/v?x=1" : "http://127.0.0.1:1/ping?zeltping=1";
    const ProcessResult r = Run({version_report ? "-getZeltVersion:" + url : url});
    EXPECT_EQ(r.exit_code, 1);
    // Ends with the unlabelled first attempt, which reads the same for the ping and the version
    // report, so one text serves both.
    const std::string first_line = "[" + std::string(kReportTitle) + "]\n" + std::string(kPrefix) + url +
                                   " (Status Code: -1).\n\nStack Trace: HTTP Code: -1 - Error: ";
    // rfind from position 0 tests for a prefix; the reason behind it is checked line by line
    // below.
    EXPECT_EQ(r.err.rfind(first_line, 0), 0u) << r.err;
    const std::vector<std::string> lines = StackTraceLines(r.err);
    const std::vector<std::string> labels = AttemptLabels(version_report);
    // Has to hold before the loop, which uses the line number as index into the labels.
    ASSERT_EQ(lines.size(), labels.size()) << r.err;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The second line, for example, starts with "HTTP Code: -1 (TLS 1.3) - Error: " for the ping
      // and with "HTTP Code: -1 (TLS 1.3)- Error: " for the version report.
      EXPECT_EQ(lines[i].rfind("HTTP Code: -1" + labels[i], 0), 0u) << lines[i];
      EXPECT_NE(lines[i].find("Failed to connect to 127.0.0.1 port 1"), std::string::npos) << lines[i];
    }
    // Nothing was received, yet both headings stay in the report, each with an empty section.
    EXPECT_NE(
        r.err.find("\n\nHeaders received from that URL:\n\n\n\nContent received from that URL:\n\n\n\n"),
        std::string::npos);
  }
}

TEST_F(VersionReport, TwoCommandsInOneRunEachSendTheirRequest) {
  JobServer server(Answers({{{"path", "/"}, {"body", "ok"}}}));
  // A ping and a version report as two arguments of one process; the requests have to arrive in
  // the order of the arguments.
  const ProcessResult r = Run({server.Url("/a?zeltping"), "-getZeltVersion:" + server.Url("/b?x")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<ServerRequest> requests = server.Requests();
  // Has to hold before the two elements are read by index.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/a");
  EXPECT_EQ(requests[1].path, "/b");
}

}  // namespace
}  // namespace korvalen::test
