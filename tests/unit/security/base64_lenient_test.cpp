/*
 * Checks the Base64 decoding that accepts damaged or loosely written text.
 */
#include <gtest/gtest.h>

#include "common/base64.h"

namespace korvalen {
namespace {

// In "Zm9vY" the single character left over carries six bits, too few for a byte, so it is
// dropped.
TEST(Base64Lenient, SkipsForeignCharactersAndSuppliesPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zm9vYmFy", "foobar"},   {"Zm9vYg==", "foob"},       {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},     {"Zm9v\r\nYmFy", "foobar"}, {" Zm 9v\tYm Fy ", "foobar"},
      {"Zm9v*Ym!Fy", "foobar"}, {"Zm9vY", "foo"},           {"", ""},
      {"!!!===", ""},           {"//4", "\xff\xfe"},        {"Zm=9v", "foo"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64DecodeLenient(text), bytes) << text;
}

}  // namespace
}  // namespace korvalen
