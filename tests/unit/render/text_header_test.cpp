/*
 * Checks how the header line of a text file becomes a layout, a font, margins and a page
 * orientation. SplitHeaderFields cuts the line at its bars, and ParseTextHeader then reads the
 * fields by position, so their order and number matter. ParseTextOrientation looks at the first
 * field on its own. Colours and rounding are tested separately, and most header tests copy one
 * plain header and change a few fields.
 */
#include "render/text/text_header.h"

#include <gtest/gtest.h>

#include "render/text/hex_color.h"

namespace korvalen::render {
namespace {

using printer::TPrinterOrientation;

// The brackets make empty fields and outer spaces visible, and they tell a line with no fields,
// which gives "", from one with a single empty field, "[]".
std::string Fields(const std::vector<std::string>& fields) {
  std::string joined;
  for (const std::string& field : fields) joined += "[" + field + "]";
  return joined;
}

// Only ETextFile is caught; an error of another type escapes and fails the test.
std::string ErrorOf(const std::vector<std::string>& fields) {
  try {
    ParseTextHeader(fields);
  } catch (const ETextFile& error) {
    return error.what();
  }
  return "<nothing thrown>";
}

// The order is orientation, layout, font name, size, bold, italic, underline, strike-out, colour,
// then the left, top, right and bottom margins.
const std::vector<std::string> kPlainHeader = {"0", "0",      "Arial", "10", "0", "0", "0",
                                               "0", "000000", "1",     "1",  "1", "1"};

TEST(ParseHexColor, ReadsSixAndThreeDigitsAndTurnsEverythingElseBlack) {
  struct Case {
    std::string text;
    printer::TColor color;
    std::size_t kept;
  };
  // The colour value has red in its lowest byte, so "#FF0000" becomes 0x0000FF. Three digits are
  // doubled one by one: "#1a5" is 11, AA, 55 and gives 0x55AA11. The kept count covers letters,
  // digits and underscores after the "#", up to the first other character, so "#abc def" counts 3
  // and is still a colour, while "12_345" counts 6 and is black.
  const Case cases[] = {
      {"#FF0000", 0x0000FF, 6},
      {"f00", 0x0000FF, 3},
      {"#1a5", 0x55AA11, 3},
      {"#0000ff", 0xFF0000, 6},
      {"00FF00;rest", 0x00FF00, 6},
      {"#12345", 0, 5},
      {"red", 0, 3},
      {"", 0, 0},
      {"#", 0, 0},
      {"12_345", 0, 6},
      {"1234567", 0, 7},
      {"#abc def", 0xCCBBAA, 3},
  };
  for (const Case& c : cases) {
    // 99 is no expected count, so a call that leaves the value unset shows up even where 0 is
    // right.
    std::size_t kept = 99;
    EXPECT_EQ(ParseHexColor(c.text, &kept), c.color) << c.text;
    EXPECT_EQ(kept, c.kept) << c.text;
  }
}

TEST(SplitHeaderFields, OnlyBarsSeparateAndQuotedFieldsLoseTheirQuotes) {
  struct Case {
    std::string line;
    std::string fields;
  };
  // Quotes have a meaning only at the start of a field: there they protect bars, a doubled quote
  // stands for one, and a missing closing quote lets the field run to the end of the line. In a"b
  // the quote is an ordinary character. A bar at the end adds an empty field.
  const Case cases[] = {
      {"a|b|c", "[a][b][c]"},
      {"a b| c |", "[a b][ c ][]"},
      {"|a", "[][a]"},
      {"", ""},
      {"\"Times|Roman\"|10", "[Times|Roman][10]"},
      {"\"say \"\"hi\"\"\"|x", "[say \"hi\"][x]"},
      {"\"ab\"cd|x", "[abcd][x]"},
      {"\"open to the end", "[open to the end]"},
      {"a\"b|c", "[a\"b][c]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(SplitHeaderFields(c.line)), c.fields) << c.line;
}

TEST(ParseTextHeader, PlainHeaderGivesBlackTenPointLeftAlignedWithInchMargins) {
  const TTextHeader header = ParseTextHeader(kPlainHeader);
  EXPECT_EQ(header.Layout, TTextLayout::Left);
  EXPECT_EQ(header.Font.Name, "Arial");
  EXPECT_EQ(header.Font.Size, 10);
  EXPECT_FALSE(header.Font.Bold || header.Font.Italic || header.Font.Underline || header.Font.StrikeOut);
  EXPECT_EQ(header.Font.Color, 0u);
  EXPECT_EQ(header.LeftMargin, 1.0);
  EXPECT_EQ(header.TopMargin, 1.0);
  EXPECT_EQ(header.RightMargin, 1.0);
  EXPECT_EQ(header.BottomMargin, 1.0);
  EXPECT_EQ(ParseTextOrientation(kPlainHeader), TPrinterOrientation::Portrait);
}

TEST(ParseTextHeader, ReadsEachFieldByPosition) {
  // The size 10.6 is rounded to 11, and the fourteenth field is ignored. The four margins all
  // differ, so a mix-up between them would show.
  const TTextHeader header = ParseTextHeader(
      {"1", "3", "DejaVu Serif", "10.6", "1", "1", "1", "1", "#f00", "0.5", "0.25", "1.5", "2", "extra"});
  EXPECT_EQ(header.Layout, TTextLayout::Justified);
  EXPECT_EQ(header.Font.Name, "DejaVu Serif");
  EXPECT_EQ(header.Font.Size, 11);
  EXPECT_TRUE(header.Font.Bold && header.Font.Italic && header.Font.Underline && header.Font.StrikeOut);
  EXPECT_EQ(header.Font.Color, 0x0000FFu);
  EXPECT_EQ(header.LeftMargin, 0.5);
  EXPECT_EQ(header.TopMargin, 0.25);
  EXPECT_EQ(header.RightMargin, 1.5);
  EXPECT_EQ(header.BottomMargin, 2.0);
}

TEST(ParseTextHeader, LayoutCodesAndOrientations) {
  // Whole numbers without a layout of their own, such as 5 and -1, fall back to left. Text that is
  // no integer is an error instead, as the failure cases below show.
  const std::pair<std::string, TTextLayout> layouts[] = {
      {"0", TTextLayout::Left},      {"1", TTextLayout::Centred}, {"2", TTextLayout::Right},
      {"3", TTextLayout::Justified}, {"4", TTextLayout::AsIs},    {"5", TTextLayout::Left},
      {"-1", TTextLayout::Left},
  };
  for (const auto& [code, layout] : layouts) {
    std::vector<std::string> fields = kPlainHeader;
    fields[1] = code;
    EXPECT_EQ(ParseTextHeader(fields).Layout, layout) << code;
  }
  // Everything but "0" means landscape, even an empty field. One field is enough here, as the
  // orientation does not need the full thirteen.
  for (const std::string orientation : {"1", "2", "x", ""}) {
    EXPECT_EQ(ParseTextOrientation({orientation}), TPrinterOrientation::Landscape) << orientation;
  }
}

TEST(ParseTextHeader, StyleFlagsAreOnOnlyForOne) {
  std::vector<std::string> fields = kPlainHeader;
  // The comparison is with exactly "1", so a leading zero or space already switches the style off.
  // This is stricter than TrailerFlag, which accepts "1yes".
  fields[4] = "true";
  fields[5] = "01";
  fields[6] = " 1";
  fields[7] = "1";
  const TTextHeader header = ParseTextHeader(fields);
  EXPECT_FALSE(header.Font.Bold || header.Font.Italic || header.Font.Underline);
  EXPECT_TRUE(header.Font.StrikeOut);
}

TEST(ParseTextHeader, FailuresNameWhatCouldNotBeRead) {
  struct Case {
    std::size_t field;
    std::string value;
    std::string message;
  };
  // The decimal sign is a point, so "10,5" is refused. "nan" and "1e400", which is beyond the
  // range of a double, are refused as well. "+-1" makes sure that accepting a plus sign does not
  // let a second sign through.
  const Case cases[] = {
      {3, "10,5", "'10,5' is not a valid floating point value"},
      {9, "", "'' is not a valid floating point value"},
      {12, "1in", "'1in' is not a valid floating point value"},
      {10, "nan", "'nan' is not a valid floating point value"},
      {1, "x", "'x' is not a valid integer value"},
      {1, "1.0", "'1.0' is not a valid integer value"},
      {3, "1e400", "'1e400' is not a valid floating point value"},
      {11, "+-1", "'+-1' is not a valid floating point value"},
      {11, "+", "'+' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fields = kPlainHeader;
    fields[c.field] = c.value;
    EXPECT_EQ(ErrorOf(fields), c.message) << c.value;
  }
  std::vector<std::string> twelve = kPlainHeader;
  // Dropping the bottom margin leaves twelve good fields, so the error can only come from the
  // count.
  twelve.pop_back();
  EXPECT_EQ(ErrorOf(twelve), "The header of the text file has 12 fields; 13 are needed");
}

TEST(RoundToInt, HalvesGoToEvenAndHugeValuesFail) {
  EXPECT_EQ(RoundToInt(10.5), 10);
  EXPECT_EQ(RoundToInt(11.5), 12);
  EXPECT_EQ(RoundToInt(-0.5), 0);
  EXPECT_EQ(RoundToInt(599.6), 600);
  // A value too large for int raises an error here, whereas RoundHalfEven, used for page
  // placement, stops at the largest int.
  EXPECT_THROW(RoundToInt(1e12), ETextFile);
}

}  // namespace
}  // namespace korvalen::render
