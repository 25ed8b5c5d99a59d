#include "net/server_url.h"

#include <gtest/gtest.h>

namespace korvalen::net {
namespace {

TEST(ParseServerUrl, SplitsSchemeAndHost) {
  const struct {
    const char* url;
    const char* scheme_as_written;
    const char* host;
  } cases[] = {
      {"https://example.com/p?zeltping=1", "https", "example.com"},
      {"HTTPS://Example.com:8443/", "HTTPS", "Example.com"},
      {"Https://example.com", "Https", "example.com"},
      {"http://user:pw@10.0.0.5:8080/x", "http", "10.0.0.5"},
      {"example.com/zeltping", "http", "example.com"},  // no scheme: http
      {"localhost:8080/x", "http", "localhost"},        // "localhost:" is a host and port, not a scheme
      {"https://[::1]:8443/", "https", "[::1]"},
      {"ftp://example.com/f", "ftp", "example.com"},  // parsed; refused when the request is made
      {"https://exa mple.com/", "https", ""},         // the parser refuses it: no host
      {"https://", "https", ""},
      {"", "http", ""},
  };
  for (const auto& c : cases) {
    const ServerUrl parsed = ParseServerUrl(c.url);
    EXPECT_EQ(parsed.scheme_as_written, c.scheme_as_written) << c.url;
    EXPECT_EQ(parsed.host, c.host) << c.url;
  }
  EXPECT_EQ(ParseServerUrl("HTTPS://h").scheme, "https");
}

TEST(OffersTlsRangeFirst, OnlyForHttpsSpelledExactlyAndANamedHost) {
  const struct {
    const char* url;
    bool expected;
  } cases[] = {
      {"https://example.com/", true},  {"HTTPS://example.com/", true},
      {"https://[::1]/", true},  // not a dotted IPv4 address
      {"Https://example.com/", false}, {"hTTPS://example.com/", false},
      {"https://10.0.0.5/", false},    {"http://example.com/", false},
      {"example.com/", false},         {"https://exa mple.com/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OffersTlsRangeFirst(ParseServerUrl(c.url)), c.expected) << c.url;
}

TEST(WireUrl, EscapesBlanksAndHighBytesAfterTheHostOnly) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://h/a b?q=x y#f g", "http://h/a%20b?q=x%20y#f%20g"},
      {"http://b\xC3\xBC"
       "cher.example/\xC3\xBC",
       "http://b\xC3\xBC"
       "cher.example/%C3%BC"},
      {"h:8080/p q", "h:8080/p%20q"},
      {"http://h?a=%41", "http://h?a=%41"},  // escapes already there stay as they are
      {"http://h/\x01", "http://h/\x01"},    // control characters are the parser's to refuse
      {"http://h", "http://h"},
  };
  for (const auto& c : cases) EXPECT_EQ(WireUrl(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace korvalen::net
