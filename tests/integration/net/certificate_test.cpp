// Certificates and protocol versions, with the real program against HTTPS servers of the test PKI.
#include <gtest/gtest.h>

#include "net_test_support.h"
#include "support/job_server.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

constexpr std::string_view kReportTitle = "Error Report - Korvalen Processor";

class Certificates : public testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& arguments) { return RunKorvalen(arguments, env_); }

  TempDir temp_;
  std::map<std::string, std::string> env_ = ProgramEnvironment(temp_);
};

TEST_F(Certificates, AValidCertificateIsAcceptedByNameAndByAddress) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    // Wine trusts an imported root for host names only (Windows itself for addresses too).
    if (TestsWindowsProgram() && std::string_view(host) != "localhost") continue;
    JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}), Https("localhost", host));
    const ProcessResult r = Run({"-getZeltVersion:" + server.Url("/v?x=1")});
    EXPECT_EQ(r.exit_code, 0) << host << "\n" << r.err;
    ASSERT_EQ(server.Requests().size(), 1u) << host;
    EXPECT_TRUE(server.Requests()[0].tls);
  }
}

TEST_F(Certificates, ARefusedCertificateFailsEveryAttemptWithItsReason) {
  const struct {
    const char* cert;
    const char* reason;
  } cases[] = {
      {"untrusted", "SSL certificate problem: unable to get local issuer certificate"},
      {"wrong-host", "no alternative certificate subject name matches target host name 'localhost'"},
      {"expired", "SSL certificate problem: certificate has expired"},
  };
  for (const auto& c : cases) {
    JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}), Https(c.cert));
    const std::string url = server.Url("/p?zeltping=1");
    const ProcessResult r = Run({url});
    EXPECT_EQ(r.exit_code, 1) << c.cert;
    EXPECT_EQ(r.err.rfind("[" + std::string(kReportTitle) + "]\n" +
                              "Korvalen Error: Failed to send ZELT Version to the URL " + url +
                              " (Status Code: -1).",
                          0),
              0u)
        << r.err;
    const std::vector<std::string> lines = StackTraceLines(r.err);
    ASSERT_EQ(lines.size(), 7u) << r.err;
    // The first attempt (TLS 1.0 to 1.3) and the TLS 1.3 and 1.2 ones reach the certificate; older
    // versions are refused by the system's TLS policy before it, SSL is not offered at all.
    // Wine's secure channel gives one code for every refused certificate and no reason.
    const std::string reason = TestsWindowsProgram() ? "(WinHTTP error 12157)" : c.reason;
    for (size_t i : {0, 1, 2})
      EXPECT_NE(lines[i].find(reason), std::string::npos) << c.cert << ": " << lines[i];
    EXPECT_EQ(lines[5],
              "HTTP Code: -1 (SSL3) - Error: SSL 3.0 is not offered by the TLS library of this system");
    EXPECT_EQ(lines[6],
              "HTTP Code: -1 (SSL2) - Error: SSL 2.0 is not offered by the TLS library of this system");
    EXPECT_TRUE(server.Requests().empty()) << c.cert << ": nothing may be sent to a refused server";
  }
}

TEST_F(Certificates, OlderVersionsAreTriedOneAtATimeAfterAFailedFirstAttempt) {
  if (TestsWindowsProgram())
    GTEST_SKIP() << "Wine's WinHTTP takes the TLS versions of an attempt and then negotiates any it knows";
  // A server that speaks TLS 1.2 at most and drops every request unanswered: the first attempt (1.0 to 1.3)
  // and the TLS 1.2 one reach it, the TLS 1.3 one fails in the handshake.
  JobServer server(Answers({{{"path", "/"}, {"action", "close"}}}), Https("localhost", "localhost", "1.2"));
  const std::string url = server.Url("/v?x=1");
  const ProcessResult r = Run({"-getZeltVersion:" + url});
  EXPECT_EQ(r.exit_code, 1);
  const std::vector<std::string> lines = StackTraceLines(r.err);
  ASSERT_EQ(lines.size(), 7u) << r.err;
  EXPECT_NE(lines[0].find("Empty reply from server"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("HTTP Code: -1 (TLS 1.3)- Error: ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("alert protocol version"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Empty reply from server"), std::string::npos) << lines[2];
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(Certificates, ATls12OnlyServerIsReachedOnTheThirdAttemptAndNothingIsShown) {
  JobServer server(
      Answers({{{"path", "/"}, {"times", 1}, {"action", "close"}}, {{"path", "/"}, {"body", "pong"}}}),
      Https("localhost", "localhost", "1.2"));
  const ProcessResult r = Run({server.Url("/p?zeltping=1")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<ServerRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].response, 1);
}

}  // namespace
}  // namespace korvalen::test
