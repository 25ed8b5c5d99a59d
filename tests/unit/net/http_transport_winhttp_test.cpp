// The WinHTTP transport against real servers outside the test process. The test environment starts
// tests/env/job_server.py with the script this program prints when run with --job-server-script (alone),
// trusts the test CA (CertAddEncodedCertificateToStore into LocalMachine\Root), and names the servers in
// these variables (a Wine run reaches the Linux side at localhost):
// - KORVALEN_TEST_HTTP_URL: http://localhost:PORT/, plain HTTP;
// - KORVALEN_TEST_HTTPS_URL: https://localhost:PORT/, a certificate of the trusted CA;
// - KORVALEN_TEST_HTTPS_UNTRUSTED_URL: https://localhost:PORT/, a certificate of a CA nobody trusts;
// - KORVALEN_TEST_PROXY_URL: http://USER:PASSWORD@HOST:PORT/, an HTTP proxy that wants Basic credentials.
// A case whose server is not named is skipped and says which variable it lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/body_sink.h"
#include "net/http_transport.h"
#include "net/request.h"
#include "net/request_error.h"
#include "net/response_headers.h"
#include "net/url_parts.h"

namespace korvalen::net {
namespace {

using namespace std::chrono_literals;

const std::string kDripBody = [] {
  std::string body;
  for (int i = 0; body.size() < 2000; ++i) body += std::to_string(i) + ",";
  return body;
}();
constexpr std::size_t kGiantHeaderBytes = 1536 * 1024;

// The answers of the job server, by path prefix; the first entry that matches answers.
std::string JobServerScript() {
  const std::string drip = R"("body": ")" + kDripBody + R"(", "chunk_size": 500, "drip": 0.05)";
  return "[\n"
         R"({"path": "/drip-chunked", "transfer": "chunked", )" +
         drip + "},\n" + R"({"path": "/drip", )" + drip + "},\n" +
         R"({"path": "/headers", "headers": [["X-First", "1"]], "transfer": "chunked", "body": "job",)"
         R"( "cookies": ["a=1; Path=/", "qvb_enc_metadata=k=v; HttpOnly"]},)"
         "\n"
         R"({"path": "/redirect", "status": 302, "headers": {"Location": "/moved-here"}, "body": "moved"},)"
         "\n"
         R"({"path": "/moved-here", "body": "followed"},)"
         "\n"
         R"({"path": "/failing", "status": 500, "body": "server error"},)"
         "\n"
         R"({"path": "/form", "method": "POST", "body": "form taken"},)"
         "\n"
         R"({"path": "/big", "body": ")" +
         std::string(5000, 'b') + "\"},\n" +
         R"({"path": "/stall-body", "body": "partial answer", "cut_after": 7, "cut_action": "stall"},)"
         "\n"
         R"({"path": "/stall", "action": "stall"},)"
         "\n"
         R"({"path": "/cut", "body": "partial answer", "cut_after": 7},)"
         "\n"
         R"({"path": "/giant-header", "headers": {"X-Giant": ")" +
         std::string(kGiantHeaderBytes, 'h') +
         R"("}, "body": "pong"},)"
         "\n"
         R"({"path": "/once-per-connection", "body": "fresh", "first_on_connection": true},)"
         "\n"
         R"({"path": "/", "body": "pong"})"
         "\n"
         "]\n";
}

// The test environment asks for the script before it starts the server: the program run with the one
// argument --job-server-script prints it and ends, whichever main it was linked with.
const bool kScriptPrinted = [] {
  if (__argc != 2 || std::strcmp(__argv[1], "--job-server-script") != 0) return false;
  const std::string script = JobServerScript();
  std::fwrite(script.data(), 1, script.size(), stdout);
  std::fflush(stdout);
  std::exit(0);
}();

// Keeps every piece as it was handed over.
class PieceSink final : public BodySink {
 public:
  bool Append(std::string_view chunk) override {
    pieces_.emplace_back(chunk);
    return true;
  }
  std::string Text() const override {
    std::string text;
    for (const std::string& piece : pieces_) text += piece;
    return text;
  }
  std::size_t Pieces() const { return pieces_.size(); }

 private:
  std::vector<std::string> pieces_;
};

// What one attempt ended with.
struct Outcome {
  int status = 0;
  bool failed = false;   // RequestError
  bool refused = false;  // TransferRefused, a kind of RequestError
  std::string message;
};

struct Attempt {
  Request request = Request::Get("");
  TlsVersions versions = TlsVersions::kTls10To13;
  std::chrono::seconds timeout = 30s;
  std::optional<ProxySettings> proxy{};
};

Outcome Perform(const std::string& url, BodySink& body, ResponseHeaders& headers, const Attempt& attempt) {
  TransportSetup setup;
  setup.socket_timeout = attempt.timeout;
  setup.user_agent = "korvalen-transport-test/1.0";
  const std::unique_ptr<HttpTransport> transport = NewHttpTransport(setup, body, headers);
  if (attempt.proxy) transport->UseProxy(*attempt.proxy);
  Outcome outcome;
  try {
    outcome.status = transport->Perform(url, attempt.request, attempt.versions);
  } catch (const TransferRefused& error) {
    outcome.failed = outcome.refused = true;
    outcome.message = error.what();
  } catch (const RequestError& error) {
    outcome.failed = true;
    outcome.message = error.what();
  }
  return outcome;
}

Outcome Get(const std::string& url, BodySink& body, std::chrono::seconds timeout = 30s) {
  ResponseHeaders headers;
  return Perform(url, body, headers, Attempt{.timeout = timeout});
}

// Wine's WinHTTP differs from the system's in what it reports and bounds; the cases say where.
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A server of the environment; the test is skipped when it is not named.
class ServerTest : public testing::Test {
 protected:
  std::string Url(std::string_view path) const { return base_ + std::string(path); }

  void Require(const char* variable) {
    base_ = Variable(variable);
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
    if (base_.empty()) GTEST_SKIP() << variable << " is not set";
  }

  std::string base_;
};

class PlainHttp : public ServerTest {
 protected:
  void SetUp() override { Require("KORVALEN_TEST_HTTP_URL"); }
};

TEST_F(PlainHttp, ABodyArrivesWholeInThePiecesItCameIn) {
  for (const char* path : {"/drip", "/drip-chunked"}) {
    PieceSink body;
    const Outcome outcome = Get(Url(path), body);
    EXPECT_EQ(outcome.status, 200) << path << ": " << outcome.message;
    EXPECT_EQ(body.Text(), kDripBody) << path;
    EXPECT_GT(body.Pieces(), 1u) << path << ": the server sent it in four pauses";
  }
}

// No connection is kept for a later exchange: the server may drop it just as that exchange sends on it
// (tinyproxy closes every one after its answer), and a system that pools connections beyond a session
// (Wine) would fail that exchange instead of opening a new connection.
TEST_F(PlainHttp, EachExchangeHasAConnectionOfItsOwn) {
  for (int exchange = 1; exchange <= 3; ++exchange) {
    TextSink body;
    const Outcome outcome = Get(Url("/once-per-connection"), body);
    EXPECT_EQ(outcome.status, 200) << exchange << ": " << outcome.message;
    EXPECT_EQ(body.Text(), "fresh") << exchange;
  }
}

TEST_F(PlainHttp, HeaderLinesAndCookiesArriveInOrderWithoutTheStatusLine) {
  TextSink body;
  ResponseHeaders headers;
  const Outcome outcome = Perform(Url("/headers"), body, headers, {});
  ASSERT_EQ(outcome.status, 200) << outcome.message;
  EXPECT_TRUE(headers.ResponseStarted());
  const std::vector<std::string>& lines = headers.Lines();
  const auto at = [&](std::string_view line) { return std::find(lines.begin(), lines.end(), line); };
  ASSERT_NE(at("X-First: 1"), lines.end());
  EXPECT_LT(at("X-First: 1"), at("Set-Cookie: a=1; Path=/"));
  EXPECT_LT(at("Set-Cookie: a=1; Path=/"), at("Set-Cookie: qvb_enc_metadata=k=v; HttpOnly"));
  EXPECT_NE(at("Set-Cookie: qvb_enc_metadata=k=v; HttpOnly"), lines.end());
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  EXPECT_EQ(headers.Cookies(), (std::vector<std::string>{"a=1; Path=/", "qvb_enc_metadata=k=v; HttpOnly"}));
  EXPECT_EQ(body.Text(), "job");
}

TEST_F(PlainHttp, EveryStatusIsAnAnswerAndARedirectIsNotFollowed) {
  const struct {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/redirect", 302, "moved"},
      {"/failing", 500, "server error"},
      {"/nothing-scripted", 200, "pong"},
  };
  for (const auto& c : cases) {
    TextSink body;
    ResponseHeaders headers;
    const Outcome outcome = Perform(Url(c.path), body, headers, {});
    EXPECT_EQ(outcome.status, c.status) << c.path << ": " << outcome.message;
    EXPECT_EQ(body.Text(), c.body) << c.path;
  }
}

TEST_F(PlainHttp, AFormGoesOutAsAPost) {
  TextSink body;
  ResponseHeaders headers;
  // Only a POST is scripted for /form; a GET would get 404.
  const Outcome outcome =
      Perform(Url("/form"), body, headers,
              {.request = Request::PostForm(Url("/form"), {{"printersInfo", "W3t9XQ==+/"}})});
  EXPECT_EQ(outcome.status, 200) << outcome.message;
  EXPECT_EQ(body.Text(), "form taken");
}

TEST_F(PlainHttp, AnAnswerTheClientEndsItselfIsRefusedNotFailed) {
  const struct {
    const char* path;
    std::size_t max_bytes;
    const char* message;
  } cases[] = {
      {"/big", 100, "The response is larger than 100 bytes"},
      {"/stall", 1024, "(WinHTTP error 12002)"},       // no answer after the request
      {"/stall-body", 1024, "(WinHTTP error 12002)"},  // the body stops half-way
  };
  for (const auto& c : cases) {
    ByteSink body(c.max_bytes);
    const Outcome outcome = Get(Url(c.path), body, 1s);
    EXPECT_TRUE(outcome.refused) << c.path << ": " << outcome.status << " " << outcome.message;
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.path << ": " << outcome.message;
  }
}

TEST_F(PlainHttp, NoUsableAnswerIsAFailureWithItsReason) {
  const struct {
    std::string url;
    const char* message;
  } cases[] = {
      {"http://127.0.0.1:1/", "(WinHTTP error 12029)"},  // nothing listens there
      {"ftp://127.0.0.1/f", "Protocol \"ftp\" not supported"},
      {Url("/cut"), "transfer closed with 7 bytes remaining to read"},
  };
  for (const auto& c : cases) {
    TextSink body;
    const Outcome outcome = Get(c.url, body);
    EXPECT_TRUE(outcome.failed && !outcome.refused)
        << c.url << ": " << outcome.status << " " << outcome.message;
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.url << ": " << outcome.message;
  }
}

TEST_F(PlainHttp, HeaderLinesBeyondTheBoundAreRefused) {
  if (UnderWine()) GTEST_SKIP() << "Wine's WinHTTP takes header lines of any size";
  TextSink body;
  const Outcome outcome = Get(Url("/giant-header"), body);
  EXPECT_TRUE(outcome.failed && !outcome.refused) << outcome.status;
  EXPECT_EQ(outcome.message,
            "The header lines of the answer are longer than the 1048576 bytes the HTTP client accepts");
}

class Https : public ServerTest {};

TEST_F(Https, ATrustedCertificateIsAcceptedWithEveryVersionChoice) {
  Require("KORVALEN_TEST_HTTPS_URL");
  for (const TlsVersions versions :
       {TlsVersions::kTls10To13, TlsVersions::kLibraryDefault, TlsVersions::kOnlyTls12}) {
    PieceSink body;
    ResponseHeaders headers;
    const Outcome outcome = Perform(Url("/drip"), body, headers, {.versions = versions});
    EXPECT_EQ(outcome.status, 200) << static_cast<int>(versions) << ": " << outcome.message;
    EXPECT_EQ(body.Text(), kDripBody);
  }
}

TEST_F(Https, AnUntrustedCertificateFailsTheAttemptBeforeTheRequest) {
  Require("KORVALEN_TEST_HTTPS_UNTRUSTED_URL");
  TextSink body;
  const Outcome outcome = Get(Url("/"), body);
  EXPECT_TRUE(outcome.failed && !outcome.refused) << outcome.status << " " << outcome.message;
  // Windows names the problem; Wine reports a failed secure channel without the certificate's flags.
  if (UnderWine())
    EXPECT_EQ(outcome.message, "An error occurred in the secure channel support (WinHTTP error 12157)");
  else
    EXPECT_EQ(outcome.message,
              "SSL certificate problem: unable to get local issuer certificate (WinHTTP error 12175)");
  EXPECT_EQ(body.Text(), "");
}

// The proxy of the environment with the credentials its URL carries.
struct ProxyUnderTest {
  ProxySettings settings;
  bool named = false;
};

ProxyUnderTest ProxyFromEnvironment() {
  const std::string url = Variable("KORVALEN_TEST_PROXY_URL");
  const size_t start = url.find("://");
  const size_t at = url.rfind('@');
  if (start == std::string::npos || at == std::string::npos) return {};
  const std::string credentials = url.substr(start + 3, at - start - 3);
  const std::string server = url.substr(at + 1, url.find('/', at) - at - 1);
  ProxyUnderTest proxy;
  proxy.named = true;
  proxy.settings.enabled = true;
  proxy.settings.user = credentials.substr(0, credentials.find(':'));
  proxy.settings.password = credentials.substr(credentials.find(':') + 1);
  proxy.settings.host = server.substr(0, server.rfind(':'));
  proxy.settings.port = std::stoi(server.substr(server.rfind(':') + 1));
  proxy.settings.auth = ProxyAuth::kBasic;
  return proxy;
}

class Proxy : public ServerTest {
 protected:
  void SetUp() override {
    Require("KORVALEN_TEST_HTTP_URL");
    proxy_ = ProxyFromEnvironment();
    if (!proxy_.named) GTEST_SKIP() << "KORVALEN_TEST_PROXY_URL (with user and password) is not set";
  }

  ProxyUnderTest proxy_;
};

TEST_F(Proxy, TheCredentialsAnswerTheProxysChallenge) {
  ProxySettings wrong = proxy_.settings;
  wrong.password += "-wrong";
  ProxySettings anonymous = proxy_.settings;
  anonymous.user.clear();
  anonymous.password.clear();
  ProxySettings client_default = proxy_.settings;
  client_default.auth = ProxyAuth::kClientDefault;
  const struct {
    const char* name;
    ProxySettings settings;
    bool passes;
  } cases[] = {
      {"basic", proxy_.settings, true},
      {"client default", client_default, true},
      {"wrong password", wrong, false},
      {"no credentials", anonymous, false},
  };
  for (const auto& c : cases) {
    TextSink body;
    ResponseHeaders headers;
    const Outcome outcome = Perform(Url("/"), body, headers, {.proxy = c.settings});
    ASSERT_FALSE(outcome.failed) << c.name << ": " << outcome.message;
    // The proxy's refusal is its final answer, 407 or 401, and it is returned as any answer is.
    if (!c.passes) {
      EXPECT_TRUE(outcome.status == 407 || outcome.status == 401) << c.name << ": " << outcome.status;
      continue;
    }
    EXPECT_EQ(outcome.status, 200) << c.name;
    EXPECT_EQ(body.Text(), "pong") << c.name;
    const std::vector<std::string>& lines = headers.Lines();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Via:"); }))
        << c.name << ": the answer did not come through the proxy";
  }
}

TEST_F(Proxy, AnHttpsServerIsReachedThroughTheTunnel) {
  if (UnderWine())
    GTEST_SKIP() << "Wine's WinHTTP sends no credentials with CONNECT and starts TLS after the proxy's 407";
  Require("KORVALEN_TEST_HTTPS_URL");
  PieceSink body;
  ResponseHeaders headers;
  const Outcome outcome = Perform(Url("/drip"), body, headers, {.proxy = proxy_.settings});
  EXPECT_EQ(outcome.status, 200) << outcome.message;
  EXPECT_EQ(body.Text(), kDripBody);
}

TEST(WinHttpUrlParts, HostAndPortAreReadAsTheUrlNamesThem) {
  const struct {
    const char* url;
    const char* host;
    const char* port;
  } cases[] = {
      {"http://Host.Example:8080/p?q#f", "Host.Example", "8080"},
      {"localhost/no-scheme", "localhost", ""},
      {"host:8081/no-scheme", "host", "8081"},
      {"ftp://files.example/f", "files.example", ""},
      {"https://[::1]:8443/x", "[::1]", "8443"},
      {"http://user:secret@host:81/", "host", "81"},
      {"http://host:/empty-port", "host", ""},
  };
  for (const auto& c : cases) {
    const std::optional<UrlParts> parts = ParseUrlParts(c.url);
    ASSERT_TRUE(parts) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
  }
}

TEST(WinHttpUrlParts, AUrlWithoutHostOrWithABadPortOrControlCharactersIsRefused) {
  for (const char* url : {"http:///path", "http://host:99999/", "http://host:12ab/", "http://ho st/",
                          "http://host/\x01", "http://host/a b"})
    EXPECT_FALSE(ParseUrlParts(url)) << url;
}

}  // namespace
}  // namespace korvalen::net
