// The request set-up in this process against real servers: what the later exchanges build on.
#include "net/server_client.h"

#include <gtest/gtest.h>

#include "commands/version_report.h"
#include "net/body_sink.h"
#include "net/request_with_fallback.h"
#include "net_test_support.h"
#include "platform/console_ui.h"
#include "support/job_server.h"
#include "support/tcp_listener.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

using net::ByteSink;
using net::PrepareServerClient;
using net::Request;
using net::RequestWithFallback;
using net::TextSink;

class ServerClientTest : public testing::Test {};

TEST_F(ServerClientTest, AServerThatNeverAnswersIsEndedByTheTimeOut) {
  JobServer stalling(Answers({{{"path", "/"}, {"action", "stall"}}}));
  TcpListener silent;  // takes connections (the kernel completes them) and never says a word
  // One second per wait keeps the test short: the silent listener is waited for once in each of
  // the seven attempts.
  net::ClientOptions short_timeout;
  short_timeout.socket_timeout = std::chrono::seconds(1);
  // A handshake that never ends may be one the server cannot do with these versions: the older ones are
  // tried. An answer that stalls after the request would stall for every version: it ends the sequence.
  const struct {
    std::string url;
    const char* message;
    std::size_t attempts;
  } cases[] = {
      {stalling.Url("/p?zeltping"), "Operation too slow", 1},  // request sent, no answer
      {"https://localhost:" + std::to_string(silent.port()) + "/p?zeltping", "SSL connection timeout",
       7},  // no handshake
  };
  for (const auto& c : cases) {
    // A new recording for each case, so exactly one box is expected every time.
    RecordingUi recording;
    commands::SendVersion(recording.ui(), c.url, net::AttemptLabels{}, short_timeout);
    ASSERT_EQ(recording.shown().size(), 1u);
    // The recorded text still has CRLF breaks, and StackTraceLines finds the end of the section
    // only with LF.
    const std::vector<std::string> lines =
        StackTraceLines(platform::ToConsoleText(recording.shown()[0].text));
    ASSERT_EQ(lines.size(), c.attempts) << recording.shown()[0].text;
    // Compares the attempts from the unlabelled one down to TLS 1.0. SSL3 and SSL2 count towards
    // the seven, but their message is left open. For the stalled answer the bound is 1.
    for (size_t i = 0; i < std::min<size_t>(c.attempts, 5); ++i)
      EXPECT_NE(lines[i].find(c.message), std::string::npos) << lines[i];
  }
  // The stalled request came once, which confirms from the server's side that no older version was
  // tried.
  EXPECT_EQ(stalling.Requests().size(), 1u);
}

TEST_F(ServerClientTest, AFormIsPostedUrlEncoded) {
  JobServer server(Answers({{{"path", "/"}, {"body", "ok"}}}));
  TextSink body;
  auto client = PrepareServerClient(server.Url("/r?x"), body);
  // The value holds "=", "+" and "/", which Base64 text can contain and a form body has to escape.
  const Request request =
      Request::PostForm(server.Url("/r?x&printersInfo"), {{"printersInfoContent", "W3t9XQ==+/"}});
  EXPECT_EQ(RequestWithFallback(*client, request).status, 200);
  const ServerRequest received = server.Requests().at(0);
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/r?x&printersInfo");
  EXPECT_EQ(received.Header("Content-Type"), "application/x-www-form-urlencoded");
  // With "Expect: 100-continue" a client may hold the body back until the server agrees; here the
  // body has to go out without that header.
  EXPECT_FALSE(received.HasHeader("Expect"));
  // Each "=" becomes %3D, "+" becomes %2B and "/" becomes %2F. A bare "+" would be decoded as a
  // space.
  EXPECT_EQ(received.body, "printersInfoContent=W3t9XQ%3D%3D%2B%2F");
  EXPECT_EQ(body.Text(), "ok");
}

TEST_F(ServerClientTest, HeadersAndCookiesOfTheAnswerAreKeptInArrivalOrder) {
  JobServer server(Answers({{{"path", "/"},
                             {"headers", {{"X-First", "1"}}},
                             {"cookies", {"a=1; Path=/", "qvb_enc_metadata=k=v; HttpOnly"}},
                             {"transfer", "chunked"},
                             {"body", "job"}}}));
  ByteSink body(1024);
  auto client = PrepareServerClient(server.Url("/job"), body);
  EXPECT_EQ(RequestWithFallback(*client, Request::Get(server.Url("/job"))).status, 200);
  const std::vector<std::string>& lines = client->Headers().Lines();
  // The six are the server's own Server and Date lines, X-First, two cookies and
  // Transfer-Encoding. The status line is not among them, and a chunked answer has no
  // Content-Length.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "X-First: 1");
  EXPECT_EQ(lines[3], "Set-Cookie: a=1; Path=/");
  EXPECT_EQ(lines[4], "Set-Cookie: qvb_enc_metadata=k=v; HttpOnly");
  EXPECT_EQ(lines[5], "Transfer-Encoding: chunked");
  // Only the header name is taken off: the attributes stay, and so does the second "=" in the
  // value "k=v".
  EXPECT_EQ(client->Headers().Cookies(),
            (std::vector<std::string>{"a=1; Path=/", "qvb_enc_metadata=k=v; HttpOnly"}));
  EXPECT_EQ(body.Text(), "job");
}

TEST_F(ServerClientTest, TheBodySinkKeepsWhatEveryAttemptBroughtAndMayRefuseMore) {
  // The first entry serves once and stops after 7 bytes, "partial"; the next attempt for the same
  // path then gets "whole".
  JobServer server(Answers({{{"path", "/cut"}, {"times", 1}, {"body", "partial answer"}, {"cut_after", 7}},
                            {{"path", "/cut"}, {"body", "whole"}},
                            {{"path", "/big"}, {"body", std::string(5000, 'b')}}}));
  // 5000 bytes exceed this limit whether or not the 12 bytes kept from the first request count
  // towards it.
  ByteSink body(100);
  auto client = PrepareServerClient(server.Url("/cut"), body);
  const net::FallbackResult cut = RequestWithFallback(*client, Request::Get(server.Url("/cut")));
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.attempt_log.find("HTTP Code: -1 - Error: transfer closed"), 0u) << cut.attempt_log;
  // The sink is not emptied between attempts, so the 7 bytes of the failed one stay in front of
  // the 5 of the next.
  EXPECT_EQ(body.Text(), "partialwhole");

  // A refusal of the client's own is final: another version would only fetch the same answer again.
  const net::FallbackResult big = RequestWithFallback(*client, Request::Get(server.Url("/big")));
  EXPECT_EQ(big.status, -1);
  EXPECT_EQ(big.attempt_log, "HTTP Code: -1 - Error: The response is larger than 100 bytes\r\n");
  // Two requests for /cut and one for /big: the refusal was not followed by another attempt.
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(ServerClientTest, AFailureWhileMakingTheUrlIsAFailedAttempt) {
  JobServer server(Answers({{{"path", "/"}, {"body", "ok"}}}));
  TextSink body;
  auto client = PrepareServerClient(server.Url("/list"), body);
  int calls = 0;
  // The function is called anew for each attempt. Calls 1 and 2 throw before there is a URL to ask
  // for, and call 3 returns one ending in "printers=3".
  const Request request = Request::Get([&] {
    if (++calls < 3) throw std::runtime_error("printer list unavailable");
    return server.Url("/list?printers=" + std::to_string(calls));
  });
  const net::FallbackResult result = RequestWithFallback(*client, request);
  EXPECT_EQ(result.status, 200);
  // Only failed attempts leave a line; the successful third one adds none.
  EXPECT_EQ(result.attempt_log,
            "HTTP Code: -1 - Error: printer list unavailable\r\n"
            "HTTP Code: -1 (TLS 1.3) - Error: printer list unavailable\r\n");
  // The first request the server saw is already that of the third attempt.
  EXPECT_EQ(server.Requests().at(0).query, "printers=3");
}

}  // namespace
}  // namespace korvalen::test
