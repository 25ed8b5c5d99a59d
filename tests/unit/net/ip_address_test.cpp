#include "net/ip_address.h"

#include <gtest/gtest.h>

namespace korvalen::net {
namespace {

TEST(IsIPAddress, AcceptsOnlyFourDecimalPartsUpTo255) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"192.168.0.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {" 1.2.3.4", true},  // blanks around a part are trimmed
      {"1 . 2 .3. 4 ", true},
      {"01.2.3.4", true},  // leading zeros count by value
      {"1.2.3.0255", true},
      {"256.1.1.1", false},
      {"1.2.3.256", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},  // the fourth part is all the rest
      {"1..2.3", false},
      {"1.2.3.", false},
      {"1.2.3.-4", false},
      {"1.2.3.+4", false},
      {"a.b.c.d", false},
      {"example.com", false},
      {"99999999999999999999.1.1.1", false},  // no overflow into a small value
      {"1.2.3.4\t", false},                   // only blanks are trimmed
      {"", false},
      {"::1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIPAddress(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace korvalen::net
