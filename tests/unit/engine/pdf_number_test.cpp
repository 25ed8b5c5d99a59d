/*
 * Checks the text that PdfNumber produces for ordinary, tiny, large and non-finite values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cairo/cairo_pdf_number.h"

namespace korvalen::engine {
namespace {

// Rounding is to six decimals: -0.0000001 becomes 0 without a minus sign. Not-a-number and
// infinity are expected as 0.
TEST(PdfNumber, WritesPlainDecimalsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-12, "-12"},
      {0.5, "0.5"},
      {595.2756, "595.2756"},
      {1.0 / 3, "0.333333"},
      {-0.0000001, "0"},
      {2.0000004, "2"},
      {1e9, "1000000000"},
      {std::nan(""), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(PdfNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace korvalen::engine
