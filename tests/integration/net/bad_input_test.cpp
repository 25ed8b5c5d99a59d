// What servers and web pages may throw at the exchange: huge or binary answers, unusable URLs.
#include <gtest/gtest.h>

#include "common/url_escape.h"
#include "net_test_support.h"
#include "support/job_server.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

// Each test scripts a local JobServer, runs the program on one of its URLs and judges it by exit
// code and standard error. A failed run exits with 1 and opens its report with this text, then the
// URL and a status code, which is -1 where the client got no usable answer. StackTraceLines then
// takes the attempts' messages out of the report, seven in the tests that count them.
constexpr std::string_view kReportStart =
    "[Error Report - Korvalen Processor]\nKorvalen Error: Failed to send ZELT Version to the URL ";
// UTF-8 for U+FFFD, which the report shows once for each NUL, control or non-UTF-8 byte that these
// tests send.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// GoogleTest builds a new fixture for each test, so no test sees files that another test's run
// left in its folder.
class BadInput : public testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& arguments) { return RunKorvalen(arguments, env_); }

  // Must stay declared before env_: members are initialised in declaration order, and env_ is
  // built from this folder.
  TempDir temp_;
  std::map<std::string, std::string> env_ = ProgramEnvironment(temp_);
};

TEST_F(BadInput, AGiantHeaderOrCookieFailsTheAttemptsWithAShortReport) {
  if (TestsWindowsProgram())
    GTEST_SKIP() << "Wine's WinHTTP cuts every header line at 1459 bytes before the program sees it";
  // 1 << 20 is 1048576 bytes, about ten times the 102400 that the expected message names, so the
  // header and the cookie line are both far over the limit.
  const std::string giant(1 << 20, 'h');
  JobServer server(Answers({{{"path", "/header"}, {"headers", {{"X-Giant", giant}}}, {"body", "pong"}},
                            {{"path", "/cookie"}, {"cookies", {"big=" + giant}}, {"body", "pong"}}}));
  for (const char* path : {"/header?zeltping", "/cookie?zeltping"}) {
    const std::string url = server.Url(path);
    const ProcessResult r = Run({url});
    EXPECT_EQ(r.exit_code, 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind(std::string(kReportStart) + url + " (Status Code: -1).", 0), 0u)
        << r.err.substr(0, 2000);
    const std::vector<std::string> lines = StackTraceLines(r.err);
    // An assertion that stops the test, since lines[0] would be read out of range if the report
    // held no attempts.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0],
              "HTTP Code: -1 - Error: A header line of the answer is longer than the 102400 bytes the "
              "HTTP client accepts");
    EXPECT_LT(r.err.size(), 16u * 1024) << "nothing of the giant header is shown";
  }
}

TEST_F(BadInput, BinaryBytesInHeadersAndBodyAreShownAsReplacementCharacters) {
  // The length 3 is needed: built from the literal alone, the string would end at the NUL and hold
  // just "a". The "/" entry answers the request for /p below.
  JobServer server(
      Answers({{{"path", "/nul"}, {"headers", {{"X-Nul", std::string("a\0b", 3)}}}, {"body", "pong"}},
               {{"path", "/"},
                {"status", 500},
                // JSON carries U+00FF, which the server sends as the single Latin-1 byte 0xFF.
                {"headers", {{"X-Binary", std::string("a\x01\x1b[2J\x7f\xC3\xBF")}}},
                {"body_hex", "00ff41"}}}));
  const std::string url = server.Url("/p?zeltping=1");
  const ProcessResult r = Run({url});
  EXPECT_EQ(r.exit_code, 1);
  const std::string r2 = std::string(kReplacement) + std::string(kReplacement);
  // Bytes 01 and 1B give the first pair, 7F and FF the second. With its escape byte replaced,
  // "[2J" is plain text and can't clear a terminal.
  EXPECT_NE(r.err.find("\nX-Binary: a" + r2 + "[2J" + r2 + "\n"), std::string::npos) << r.err;
  // The body 00 ff 41 comes out as two replacement characters and "A".
  EXPECT_TRUE(r.err.ends_with("Content received from that URL:\n\n" + std::string(kReplacement) +
                              std::string(kReplacement) + "A\n\n"))
      << r.err;

  // A NUL byte is where the HTTP client draws the line: the answer is refused, every attempt says why.
  // Wine's WinHTTP ends the header lines at a NUL byte itself, before the program sees them.
  if (TestsWindowsProgram()) return;
  const ProcessResult nul = Run({server.Url("/nul?zeltping")});
  EXPECT_EQ(nul.exit_code, 1);
  const std::vector<std::string> lines = StackTraceLines(nul.err);
  ASSERT_EQ(lines.size(), 7u) << nul.err;
  EXPECT_EQ(lines[0], "HTTP Code: -1 - Error: Nul byte in header");
}

TEST_F(BadInput, AHugeBodyIsNotKeptWhole) {
  constexpr size_t kBlock = 64 * 1024;
  constexpr size_t kBlocks = 1600;  // 100 MiB
  const std::string block(kBlock, 'x');
  JobServer server(Answers({{{"path", "/ok"}, {"body", block}, {"repeat", kBlocks}},
                            {{"path", "/error"}, {"status", 500}, {"body", block}, {"repeat", kBlocks}}}));
  // A body kept whole would need 100 MiB; the bound leaves room for AddressSanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kMaxRssKib = 160 * 1024;
#else
  constexpr long kMaxRssKib = 48 * 1024;
#endif
  long max_rss_kib = 0;
  const ProcessResult ok = RunKorvalenMeasured({server.Url("/ok?zeltping")}, env_, max_rss_kib);
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_LT(max_rss_kib, kMaxRssKib);

  const std::string url = server.Url("/error?zeltping");
  const ProcessResult failed = RunKorvalenMeasured({url}, env_, max_rss_kib);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_LT(max_rss_kib, kMaxRssKib);
  // The first block is kept and the rest only counted: 65536 * 1599 = 104792064 bytes.
  EXPECT_TRUE(failed.err.ends_with("Content received from that URL:\n\n" + block + "\n[" +
                                   std::to_string(kBlock * (kBlocks - 1)) +
                                   " more bytes were received and not kept]\n\n"))
      << failed.err.substr(0, 1000);
}

TEST_F(BadInput, AnUnusableUrlIsReportedWithoutReachingTheServer) {
  JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}));
  // The hex escape ends at "z" because that is no hex digit; a letter from a to f there would
  // become part of the escape.
  const std::string control = server.Url("/a\x01z?v=1");
  // The NUL is appended as a counted string, as a literal would end at it. The "x" behind it shows
  // that the report doesn't cut the URL there.
  const std::string with_nul = server.Url("/a?zeltping=") + std::string(1, '\0') + "x";
  const struct {
    std::vector<std::string> arguments;
    std::string shown_url;
    std::string message;
  } cases[] = {
      {{"-getZeltVersion:" + control},
       server.Url("/a" + std::string(kReplacement) + "z?v=1"),
       "URL using bad/illegal format"},
      // A "%00" in a browser's URL decodes to a NUL byte.
      {{"korvalenvi:" + PercentEncode(with_nul)},
       server.Url("/a?zeltping=" + std::string(kReplacement) + "x"),
       "The URL contains a NUL character"},
      {{"-getZeltVersion:ftp://127.0.0.1/f"}, "ftp://127.0.0.1/f", "not supported"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Run(c.arguments);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind(std::string(kReportStart) + c.shown_url + " (Status Code: -1).", 0), 0u) << r.err;
    const std::vector<std::string> lines = StackTraceLines(r.err);
    ASSERT_EQ(lines.size(), 7u) << r.err;
    // The URL is at fault whatever protocol version is tried, so every attempt has to give the
    // same reason.
    for (const std::string& line : lines) EXPECT_NE(line.find(c.message), std::string::npos) << line;
  }
  // The first two URLs point at this server, so an empty list proves that they were refused before
  // a request went out.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BadInput, AVeryLongUrlGetsTheServersAnswer) {
  if (TestsWindowsProgram())
    GTEST_SKIP() << "a Windows command line holds at most 32767 characters: no program starts with this URL";
  JobServer server(Answers({{{"path", "/"}, {"body", "pong"}}}));
  const std::string url = server.Url("/p?zeltping=" + std::string(100 * 1024, 'a'));
  const ProcessResult r = Run({url});
  EXPECT_EQ(r.exit_code, 1);
  // Status 414 (URI Too Long) comes from the server, unlike the -1 of the other tests, so the long
  // URL did reach it. The report repeats that URL in full.
  EXPECT_EQ(r.err.rfind(std::string(kReportStart) + url + " (Status Code: 414).", 0), 0u)
      << r.err.substr(0, 300);
}

}  // namespace
}  // namespace korvalen::test
