#include "net/job_response.h"

#include <gtest/gtest.h>

namespace korvalen::net {
namespace {

TEST(JobResponse, TheFirstCookieOfThatExactNameGivesEverythingAfterItsEquals) {
  const struct {
    std::vector<std::string> lines;
    std::optional<std::string> expected;
  } cases[] = {
      {{"qvb_enc_metadata=A|B|C|D"}, "A|B|C|D"},
      {{"other=1", "qvb_enc_metadata=a=b; path=/", "qvb_enc_metadata=second"}, "a=b; path=/"},
      {{"qvb_enc_metadata="}, ""},
      {{"QVB_ENC_METADATA=x", "qvb_enc_metadata2=y", " qvb_enc_metadata=z", "qvb_enc_metadata"},
       std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CookieValue(c.lines, kEncMetadataCookie), c.expected);
}

TEST(JobResponse, TheRefusalReportListsCookiesHeadersAndContent) {
  const std::vector<std::string> cookies = {"a=1; path=/", "b=2"};
  const std::vector<std::string> headers = {"Content-Type: text/html", "X-Test: yes"};
  EXPECT_EQ(
      RefusedResponseReport("http://h/job?x", 404, {cookies, headers, "not found"}),
      "Korvalen Error: The URL http://h/job?x is not valid (Status Code: 404). The print job process was "
      "cancelled.\r\n\r\n"
      "Response Cookies: \r\na=1; path=/\r\nb=2\r\n\r\n\r\n"
      "Headers received from that URL:\r\n\r\nContent-Type: text/html\r\nX-Test: yes\r\n\r\n\r\n"
      "Content received from that URL:\r\n\r\nnot found");

  const std::vector<std::string> none;
  EXPECT_EQ(RefusedResponseReport("u", 200, {none, none, "PK\x03\x04zip"}, 100),
            "Korvalen Error: The URL u is not valid (Status Code: 200). The print job process was cancelled."
            "\r\n\r\nResponse Cookies: \r\n\r\n\r\nHeaders received from that URL:\r\n\r\n\r\n\r\n"
            "Content received from that URL:\r\n\r\nPK\xEF\xBF\xBD\xEF\xBF\xBDzip");
}

TEST(JobResponse, ALargeBodyIsShownInPartWithTheCountLeftOut) {
  const std::vector<std::string> none;
  const std::string body(1000, 'x');
  const std::string report = RefusedResponseReport("u", 500, {none, none, body}, 10);
  EXPECT_TRUE(report.ends_with("\r\n\r\n" + std::string(10, 'x') +
                               "\r\n[990 more bytes were received and not shown]"))
      << report;
}

}  // namespace
}  // namespace korvalen::net
