// The text of names and files on every system: UTF-16 and UTF-8 read the same way, and names compared
// without regard to letter case, whichever library of the system does the work.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "platform/collation.h"
#include "platform/text_encoding.h"

namespace korvalen::platform {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct Utf16Case {
  std::string little_endian;
  std::string utf8;
};

void ExpectReadInEitherByteOrder(std::span<const Utf16Case> cases) {
  for (const Utf16Case& c : cases) {
    EXPECT_EQ(Utf8FromUtf16(c.little_endian, /*big_endian=*/false), c.utf8) << c.utf8;
    std::string big_endian = c.little_endian;
    for (std::size_t i = 0; i + 1 < big_endian.size(); i += 2) std::swap(big_endian[i], big_endian[i + 1]);
    EXPECT_EQ(Utf8FromUtf16(big_endian, /*big_endian=*/true), c.utf8) << c.utf8;
  }
}

TEST(TextEncoding, ReadsUtf16InEitherByteOrder) {
  using namespace std::string_literals;
  const Utf16Case cases[] = {
      {""s, ""s},
      {"h\0i\0"s, "hi"s},
      {"\xAC\x20"s, "\xE2\x82\xAC"s},              // the euro sign
      {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"s},  // a surrogate pair
      {"h\0i"s, "h"s},                             // the odd last byte
  };
  ExpectReadInEitherByteOrder(cases);
}

// A surrogate without its pair is one replacement character, never a text that cannot be read.
TEST(TextEncoding, ReadsASurrogateWithoutItsPairAsAReplacementCharacter) {
  using namespace std::string_literals;
  const Utf16Case cases[] = {
      {"a\0\x3D\xD8"s, "a"s + kReplacement},     // a first half at the end
      {"\x00\xDE\x61\0"s, kReplacement + "a"s},  // a second half alone
      {"\x3D\xD8\x61\0"s, kReplacement + "a"s},  // a first half before a letter
  };
  ExpectReadInEitherByteOrder(cases);
}

TEST(TextEncoding, TellsAndMakesValidUtf8) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    bool valid;
    std::string made_valid;
  } cases[] = {
      {""s, true, ""s},
      {"plain"s, true, "plain"s},
      {"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"s, true, "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"s},
      {"a\0b"s, false, "a"s + kReplacement + "b"},
      {"a\xFF"
       "b"s,
       false, "a"s + kReplacement + "b"},
      {"\xFE"s, false, kReplacement},
      {"a\x80"s, false, "a"s + kReplacement},  // a continuation byte alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.bytes), c.valid) << c.made_valid;
    EXPECT_EQ(ValidUtf8(c.bytes), c.made_valid) << c.made_valid;
    EXPECT_TRUE(IsUtf8(ValidUtf8(c.bytes))) << c.made_valid;
  }
  // Sequences that only look like UTF-8; how many replacement characters they become is the system's own.
  for (const std::string& bytes : {"\xC3"s, "\xE2\x82"s, "\xC0\xAF"s, "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s}) {
    EXPECT_FALSE(IsUtf8(bytes)) << testing::PrintToString(bytes);
    const std::string made_valid = ValidUtf8("a" + bytes + "b");
    EXPECT_TRUE(IsUtf8(made_valid)) << testing::PrintToString(bytes);
    EXPECT_TRUE(made_valid.starts_with("a"s + kReplacement) && made_valid.ends_with(kReplacement + "b"s))
        << testing::PrintToString(made_valid);
  }
}

TEST(Collation, SortKeysIgnoreLetterCase) {
  const std::string apple = CaseInsensitiveSortKey("apple");
  EXPECT_EQ(CaseInsensitiveSortKey("APPLE"), apple);
  EXPECT_EQ(CaseInsensitiveSortKey("Apple"), apple);
  EXPECT_LT(apple, CaseInsensitiveSortKey("Banana"));
  EXPECT_LT(CaseInsensitiveSortKey("banana"), CaseInsensitiveSortKey("Cherry"));
  EXPECT_LT(CaseInsensitiveSortKey("Apple"), CaseInsensitiveSortKey("apples"));
  EXPECT_EQ(CaseInsensitiveSortKey("\xC3\x84rger"), CaseInsensitiveSortKey("\xC3\xA4RGER"));
  EXPECT_EQ(CaseInsensitiveSortKey("a\xFF"), CaseInsensitiveSortKey(std::string("a") + kReplacement));
  EXPECT_NE(CaseInsensitiveSortKey("a"), CaseInsensitiveSortKey("b"));
}

TEST(Collation, FileNamesMatchAsWindowsFileSystemsMatchThem) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"", ""},
      {"report-1.Txt", "REPORT-1.TXT"},
      {"\xC3\x84rger", "\xC3\x84RGER"},  // Ärger
      {"\xC3\xA4rger", "\xC3\x84RGER"},  // ärger
      {"Stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E"},  // Straße keeps its ß, and stays apart from STRASSE
      {"a\xFF", "A\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameCaseKey(c.name), c.key) << c.name;
  EXPECT_NE(FileNameCaseKey("Stra\xC3\x9F"
                            "e"),
            FileNameCaseKey("STRASSE"));
}

}  // namespace
}  // namespace korvalen::platform
