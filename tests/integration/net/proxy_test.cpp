// The proxy of the settings file: a real tinyproxy with Basic authentication on loopback.
#include <gtest/gtest.h>

#include "net_test_support.h"
#include "support/job_server.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

class Proxy : public testing::Test {
 protected:
  // Stores the settings through the program's own switches, as an installer would.
  void StoreProxy(const std::vector<std::string>& switches) {
    const ProcessResult r = RunKorvalen(switches, env_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  TempDir temp_;
  std::map<std::string, std::string> env_ = ProgramEnvironment(temp_);
};

TEST_F(Proxy, RequestsGoThroughTheProxyWithTheStoredCredentials) {
  Tinyproxy proxy("alice", "s3cret");
  StoreProxy({"-proxyHost:127.0.0.1", "-proxyPort:" + std::to_string(proxy.port()), "-proxyUser:alice",
              "-proxyPass:s3cret"});
  for (const char* auth : {"BASIC", "delete"}) {  // basic is also what the client does without a setting
    StoreProxy({std::string("-proxyAuth:") + auth});
    for (const char* cert : {"", "localhost"}) {  // plain, and tunnelled with CONNECT
      // Wine's WinHTTP sends no credentials with CONNECT and starts TLS on the proxy's refusal.
      if (TestsWindowsProgram() && *cert != '\0') continue;
      JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}), Https(cert));
      const ProcessResult r = RunKorvalen({server.Url("/p?zeltping=1")}, env_);
      EXPECT_EQ(r.exit_code, 0) << auth << " " << cert << "\n" << r.err;
      ASSERT_EQ(server.Requests().size(), 1u);
      const ServerRequest request = server.Requests()[0];
      EXPECT_EQ(request.Header("User-Agent"), ExpectedUserAgent());
      if (request.tls) continue;  // the proxy cannot see into the tunnel
      EXPECT_NE(request.Header("Via").find("tinyproxy"), std::string::npos) << "not through the proxy";
      EXPECT_FALSE(request.HasHeader("Proxy-Authorization")) << "the credentials are for the proxy only";
    }
  }
}

TEST_F(Proxy, WrongCredentialsEndWithTheProxysRefusal) {
  Tinyproxy proxy("alice", "s3cret");
  StoreProxy({"-proxyHost:127.0.0.1", "-proxyPort:" + std::to_string(proxy.port()), "-proxyUser:alice",
              "-proxyPass:wrong", "-proxyAuth:BASIC"});
  JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}), Https(""));
  const std::string url = server.Url("/p?zeltping=1");
  const ProcessResult r = RunKorvalen({url}, env_);
  EXPECT_EQ(r.exit_code, 1);
  // tinyproxy refuses with 401 rather than 407; either way it is the final answer, and it is the proxy's.
  const std::string expected_start =
      "[Error Report - Korvalen Processor]\n"
      "Korvalen Error: Failed to send ZELT Version to the URL " +
      url + " (Status Code: 401).\n\nHeaders received from that URL:\n\n" + "Server: tinyproxy/";
  EXPECT_EQ(r.err.rfind(expected_start, 0), 0u) << r.err;
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Proxy, APortThatIsNotANumberEndsTheExchangeWithItsMessage) {
  JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}));
  for (const bool version_report : {false, true}) {
    const std::string url = server.Url(version_report ? "/v?x=1" : "/p?zeltping=1");
    // One run: the switches store the settings, then the exchange reads them.
    const ProcessResult r = RunKorvalen(
        {"-proxyHost:127.0.0.1", "-proxyPort:80a", version_report ? "-getZeltVersion:" + url : url}, env_);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              ConsoleBlock("Korvalen Error", "Connection to URL '" + url +
                                                 "' failed.\r\nError Description: '80a' is not a valid "
                                                 "integer value"));
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Proxy, OutOfRangePortFallsBackTo3128AndAnEmptyHostMeansNoProxy) {
  JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}));
  // Nothing listens on 127.0.0.1:3128 here, so a request that went to the proxy fails.
  StoreProxy({"-proxyHost:127.0.0.1", "-proxyPort:70000"});
  const ProcessResult through_default_port = RunKorvalen({server.Url("/p?zeltping=1")}, env_);
  EXPECT_EQ(through_default_port.exit_code, 1);
  EXPECT_NE(through_default_port.err.find("port 3128"), std::string::npos) << through_default_port.err;

  StoreProxy({"-proxyHost:delete", "-proxyPort:80a"});  // the port is not even read without a host
  const ProcessResult direct = RunKorvalen({server.Url("/p?zeltping=1")}, env_);
  EXPECT_EQ(direct.exit_code, 0) << direct.err;
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace korvalen::test
