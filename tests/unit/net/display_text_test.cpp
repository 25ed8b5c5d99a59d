#include "net/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalen::net {
namespace {

TEST(DisplayText, KeepsValidTextAndReplacesWhatCannotBeShown) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"plain\r\n\ttext", "plain\r\n\ttext"},
      {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x96\xA8",
       "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x96\xA8"},
      {std::string("a\0b", 3), "a" + r + "b"},
      {"\x1b[2Jx\x7f", r + "[2Jx" + r},
      {"\xC2\x9B"
       "31m",
       r + "31m"},                          // C1 control
      {"\xff\xfe", r + r},                  // never valid
      {"\xC3", r},                          // cut short
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xE2\x82"
       "A",
       r + r + "A"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.input), c.expected);
}

}  // namespace
}  // namespace korvalen::net
