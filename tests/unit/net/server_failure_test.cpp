#include "net/server_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::net {
namespace {

TEST(ServerFailureReport, LaysOutStatusLogHeadersAndContent) {
  const std::vector<std::string> headers = {"Content-Type: text/plain", "Server: test"};
  const std::string log =
      "HTTP Code: -1 - Error: refused\r\n"
      "HTTP Code: -1 (TLS 1.3)- Error: refused\r\n";
  EXPECT_EQ(
      ServerFailureReport("Korvalen Error: Failed to send ZELT Version to the URL ", "https://h/p?zeltping",
                          -1, log, {headers, "body text", 0}),
      "Korvalen Error: Failed to send ZELT Version to the URL https://h/p?zeltping (Status Code: -1).\r\n\r\n"
      "Stack Trace: HTTP Code: -1 - Error: refused\r\n"
      "HTTP Code: -1 (TLS 1.3)- Error: refused\r\n\r\n\r\n"
      "Headers received from that URL:\r\n\r\n"
      "Content-Type: text/plain\r\nServer: test\r\n\r\n\r\n"
      "Content received from that URL:\r\n\r\n"
      "body text");
}

TEST(ServerFailureReport, WithoutALogHasNoStackTraceAndSaysWhatWasNotKept) {
  const std::vector<std::string> headers;
  EXPECT_EQ(ServerFailureReport("P ", "http://h/", 404, std::nullopt, {headers, "Not Found", 12345}),
            "P http://h/ (Status Code: 404).\r\n\r\n"
            "Headers received from that URL:\r\n\r\n\r\n\r\n"
            "Content received from that URL:\r\n\r\n"
            "Not Found\r\n[12345 more bytes were received and not kept]");
}

TEST(ServerFailureReport, MakesServerTextFitToShow) {
  const std::vector<std::string> headers = {std::string("X: \x1b\0", 5)};
  const std::string report =
      ServerFailureReport("P ", "http://h/\x07", 500, std::nullopt, {headers, std::string("\0\xff", 2), 0});
  EXPECT_NE(report.find("http://h/\xEF\xBF\xBD (Status"), std::string::npos);
  EXPECT_NE(report.find("X: \xEF\xBF\xBD\xEF\xBF\xBD\r\n"), std::string::npos);
  EXPECT_TRUE(report.ends_with("\r\n\r\n\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(ConnectionFailureText, NamesTheUrlAndTheDescription) {
  EXPECT_EQ(ConnectionFailureText("http://h/?zeltping", "'80a' is not a valid integer value"),
            "Connection to URL 'http://h/?zeltping' failed.\r\nError Description: '80a' is not a valid "
            "integer value");
}

}  // namespace
}  // namespace korvalen::net
