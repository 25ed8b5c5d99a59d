/*
 * Checks the base64 encoder and decoder against fixed pairs in both directions, then feeds the
 * decoder text it must turn down with an empty result.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace korvalen {
namespace {

TEST(Base64, EncodesTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xff\xfe", "//4="}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    EXPECT_EQ(Base64Decode(encoded), plain);
  }
}

// The last two strings fail on leftover bits: "R" is 17, 010001, and one decoded byte leaves its
// low four bits over, which must be zero.
TEST(Base64, StrictDecodingRefusesMalformedText) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v=Zm9", "Zm 9v", "Zm9v\n", "=Zm9", "Zm*v", "QR==", "QUJ="})
    EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace korvalen
