/*
 * Checks the start, the closing year and the line breaks of the about text.
 */
#include <gtest/gtest.h>

#include "app/main_form.h"

namespace korvalen::app {
namespace {

TEST(AboutText, NamesProductVersionAndTheYearRangeWithSingleCrBreaks) {
  std::string text = AboutText("6.0.25.901", 2031);
  // Searching backwards from position 0 makes this a starts-with test.
  EXPECT_EQ(text.rfind("Korvalen for Linux\rVersion: 6.0.25.901\r\r", 0), 0u) << text;
  EXPECT_NE(text.find("-2031 "), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace korvalen::app
