#include "jobs/paper_size_field.h"

#include <gtest/gtest.h>

#include "common/convert_error.h"

namespace korvalen::jobs {
namespace {

TEST(ParsePaperSize, ConvertsInchesToDotsOnlyWhenAWidthIsGiven) {
  struct Case {
    const char* field;
    CustomPaperSize expected;
  };
  const Case cases[] = {
      {"PW=8.5;PH=11", {5100, 6600}},
      {"PH=11", {0, 0}},
      {"pw=8.5;PH=11", {0, 0}},  // keys are found with letter case respected
      {"PW=4", {2400, 0}},
      {"PX=1;PW=2.25 PH=1.5;PY=3", {1350, 900}},  // other text has no effect
      {"PW=1.5.5;PH=2,5", {900, 1200}},           // a number ends at the second "." or any other character
      {"PW=3;PW=9;PH=1;PH=7", {1800, 600}},       // only the first occurrence counts
      {"PW=.5;PH=8.", {300, 4800}},
      {"PW=;PH=11", {0, 0}},
      {"PW=0.00083", {0, 0}},  // 0.5 dots rounds to the even neighbour
      {"PW=0.0025", {2, 0}},   // 1.5 dots rounds to the even neighbour
  };
  for (const auto& c : cases) {
    CustomPaperSize size = ParsePaperSize(c.field, 600, 600);
    EXPECT_EQ(size.width, c.expected.width) << c.field;
    EXPECT_EQ(size.height, c.expected.height) << c.field;
  }
  EXPECT_EQ(ParsePaperSize("PW=1;PH=1", 300, 600), (CustomPaperSize{300, 600}));
}

TEST(ParsePaperSize, RefusesNumbersThatCannotBeRead) {
  EXPECT_THROW(ParsePaperSize("PW=.;PH=1", 600, 600), EConvertError);
  EXPECT_THROW(ParsePaperSize("PW=99999999999", 600, 600), EConvertError);
}

TEST(IsCustomPaperField, LooksForPwInAnyCase) {
  EXPECT_TRUE(IsCustomPaperField("pw=8.5"));
  EXPECT_TRUE(IsCustomPaperField("x;Pw=1"));
  EXPECT_FALSE(IsCustomPaperField("A4"));
  EXPECT_FALSE(IsCustomPaperField("PH=11"));
}

}  // namespace
}  // namespace korvalen::jobs
