#include "common/url_escape.h"

#include <gtest/gtest.h>

namespace korvalen {
namespace {

struct DecodeCase {
  std::string input;
  std::string expected;
};

TEST(PercentDecode, FollowsTheEscapeRules) {
  const DecodeCase cases[] = {
      {"%41", "A"},
      {"%4a%4A", "JJ"},
      {"%zz", "%zz"},
      {"%4z1", "%4z1"},  // not two hex digits: the "%" stays, the scan goes on after it
      {"a%", "a"},       // last place
      {"ab%4", "ab"},    // second-to-last place
      {"x%%41", "x%A"},  // the kept "%" does not swallow the next escape
      {"a+b", "a+b"},
      {"%0D%0A", "\r\n"},  // decoded line breaks are kept
      {"a%\r\nb", "ab"},   // escaped line breaks vanish with their characters
      {"a%\n\rb", "ab"},
      {"a%\rbc", "abc"},
      {"a%\nbc", "abc"},
      {"a%\r\r", "a\r"},  // one CR with the "%", the next CR is an ordinary byte
      {"%00x", std::string("\0x", 2)},
      {"http%3A%2F%2Fh%2Fp%3Fa%3D1", "http://h/p?a=1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentDecode(c.input), c.expected) << "input: " << c.input;
}

TEST(PercentDecode, HandlesArbitraryBytes) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // The only "%" (0x25) is followed by "&'", not hex digits: every byte comes through unchanged.
  EXPECT_EQ(PercentDecode(all), all);
}

TEST(PercentEncode, KeepsOnlyLettersDigitsAndNineMarks) {
  EXPECT_EQ(PercentEncode("Az09!$'()*,-."), "Az09!$'()*,-.");
  EXPECT_EQ(PercentEncode("a b+/=%&#\"~_"), "a%20b%2B%2F%3D%25%26%23%22%7E%5F");
  EXPECT_EQ(PercentEncode(std::string("\x00\xff", 2)), "%00%FF");
  for (int i = 0; i < 256; ++i) {
    std::string byte(1, static_cast<char>(i));
    EXPECT_EQ(PercentDecode(PercentEncode(byte) + "  "), byte + "  ") << i;
  }
}

}  // namespace
}  // namespace korvalen
