#include "jobs/record_fields.h"

#include <gtest/gtest.h>

#include "common/convert_error.h"

namespace korvalen::jobs {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitRecordFields, SplitsAtEveryBarAndUnquotesQuotedFields) {
  const std::pair<std::string, Fields> cases[] = {
      {"", {}},
      {"default", {"default"}},
      {"HP LaserJet|1|def|def|0", {"HP LaserJet", "1", "def", "def", "0"}},
      {"a|", {"a", ""}},
      {"|192.168.1.50|9100", {"", "192.168.1.50", "9100"}},
      {"||", {"", "", ""}},
      {" a | b ", {" a ", " b "}},
      {"\"Office | Floor 2\"|1", {"Office | Floor 2", "1"}},
      {"\"say \"\"hi\"\"\"|x", {"say \"hi\"", "x"}},
      {"\"closed\"rest|x", {"closed", "x"}},
      {"\"unclosed|x", {"unclosed|x"}},
      {"a\"b|c", {"a\"b", "c"}},
  };
  for (const auto& [text, fields] : cases) EXPECT_EQ(SplitRecordFields(text), fields) << text;
}

TEST(StrToInt, ReadsDecimalIntegersAndRefusesTheRest) {
  EXPECT_EQ(StrToInt("9100"), 9100);
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_EQ(StrToInt("-1"), -1);
  EXPECT_EQ(StrToInt("+7"), 7);
  for (const char* bad : {"", " ", "12a", "0x10", "9100 ", "-", "99999999999", "1.5", "+-7", "-+7", "++7"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  try {
    StrToInt("80a");
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'80a' is not a valid integer value");
  }
}

}  // namespace
}  // namespace korvalen::jobs
