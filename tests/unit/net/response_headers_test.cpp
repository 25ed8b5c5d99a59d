#include "net/response_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::net {
namespace {

using Lines = std::vector<std::string>;

TEST(ResponseHeaders, KeepsTheFinalResponsesLinesAndCookiesInArrivalOrder) {
  ResponseHeaders headers;
  for (const char* line :
       {"HTTP/1.1 407 Proxy Authentication Required\r\n", "Proxy-Authenticate: Basic\r\n", "\r\n",
        "HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Content-Type: text/plain\r\n",
        "set-cookie:a=1\r\n", "X-Long: first\r\n", "\t second\r\n",
        "Set-Cookie: qvb_enc_metadata=abc=; Path=/; HttpOnly\r\n", "Server: test\n", "\r\n"})
    headers.Add(line);
  EXPECT_EQ(headers.Lines(), (Lines{"Content-Type: text/plain", "set-cookie:a=1", "X-Long: first second",
                                    "Set-Cookie: qvb_enc_metadata=abc=; Path=/; HttpOnly", "Server: test"}));
  EXPECT_EQ(headers.Cookies(), (Lines{"a=1", "qvb_enc_metadata=abc=; Path=/; HttpOnly"}));
  EXPECT_EQ(headers.LinesNotKept(), 0u);
}

TEST(ResponseHeaders, KeepsBinaryBytesAndNamesThatOnlyLookLikeCookies) {
  ResponseHeaders headers;
  const std::string binary("X-Bin: \x01\x00\xff\xfe", 11);
  headers.Add(binary + "\r\n");
  headers.Add("Set-Cookie2: old=1\r\n");
  headers.Add("X-Set-Cookie: no=1\r\n");
  headers.Add("no colon at all\r\n");
  EXPECT_EQ(headers.Lines(), (Lines{binary, "Set-Cookie2: old=1", "X-Set-Cookie: no=1", "no colon at all"}));
  EXPECT_TRUE(headers.Cookies().empty());
}

TEST(ResponseHeaders, DropsWhatGoesBeyondTheLimitAndCountsIt) {
  ResponseHeaders headers(1000);
  headers.Add("Small: 1\r\n");
  headers.Add("Set-Cookie: big=" + std::string(2000, 'x') + "\r\n");
  headers.Add("\tcontinuation of the dropped line\r\n");
  headers.Add("After: 2\r\n");
  for (int i = 0; i < 100; ++i) headers.Add("A:\r\n");
  EXPECT_EQ(headers.Lines().front(), "Small: 1");
  EXPECT_EQ(headers.Lines()[1], "After: 2");
  EXPECT_TRUE(headers.Cookies().empty());
  EXPECT_LT(headers.Lines().size(), 20u);
  EXPECT_EQ(headers.Lines().size() + headers.LinesNotKept(), 103u);

  EXPECT_FALSE(headers.ResponseStarted());
  headers.Add("HTTP/1.1 200 OK\r\n");  // a new response starts with nothing kept and nothing dropped
  EXPECT_TRUE(headers.ResponseStarted());
  EXPECT_TRUE(headers.Lines().empty());
  EXPECT_EQ(headers.LinesNotKept(), 0u);
}

}  // namespace
}  // namespace korvalen::net
