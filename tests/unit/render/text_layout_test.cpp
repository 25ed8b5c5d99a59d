#include "render/text/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::render {
namespace {

// Every byte is 10 pixels wide, so expected lines can be worked out by hand. Records what is drawn.
class FixedWidthSurface : public TTextSurface {
 public:
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * 10; }
  void TextOut(int x, int y, std::string_view text) override {
    drawn += "(" + std::to_string(x) + "," + std::to_string(y) + ")" + std::string(text) + "\n";
  }
  void NewPage() override { drawn += "--page--\n"; }

  std::string drawn;
};

std::vector<std::string> Words(std::string_view paragraph) {
  std::vector<std::string> words;
  ParagraphWords reader(paragraph);
  while (const std::optional<std::string_view> word = reader.Next()) words.emplace_back(*word);
  return words;
}

std::vector<std::string> FillParagraphLines(std::string_view paragraph, TTextLayout layout, int line_width,
                                            TTextSurface& surface) {
  std::vector<std::string> lines;
  FillParagraphLines(paragraph, layout, line_width, surface,
                     [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) joined += "[" + item + "]";
  return joined;
}

std::vector<std::string> Trimmed(const std::vector<std::string>& lines) {
  std::vector<std::string> trimmed;
  for (const std::string& line : lines) trimmed.emplace_back(TrimText(line));
  return trimmed;
}

TEST(ParagraphWords, SeparatorsAndQuotedPhrases) {
  struct Case {
    std::string paragraph;
    std::string words;
  };
  const Case cases[] = {
      {"one two", "[one][two]"},
      {"  lead \t\x01 runs  trail  ", "[lead][runs][trail]"},
      {"", ""},
      {"    ", ""},
      {"say \"two words\" now", "[say][two words][now]"},
      {"\"a \"\"quoted\"\" b\"", "[a \"quoted\" b]"},
      {"\"ab\"cd", "[ab][cd]"},
      {"in\"side", "[in\"side]"},
      {"\"never closed phrase", "[never closed phrase]"},
      {"\"\" x", "[][x]"},
      {"caf\xC3\xA9 \xC3\x91o", "[caf\xC3\xA9][\xC3\x91o]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Joined(Words(c.paragraph)), c.words) << c.paragraph;
}

TEST(FillParagraphLines, FillsLinesWordByWord) {
  struct Case {
    std::string paragraph;
    int line_width;
    std::string lines;
  };
  const Case cases[] = {
      {"aaa bbb ccc", 100, "[aaa bbb][ccc]"},
      {"aaa bbb ccc", 120, "[aaa bbb ccc]"},
      {"", 100, "[]"},
      {"   ", 100, "[]"},
      // A first word wider than the line leaves an empty line before it and runs past the margin.
      {"abcdefghijklmno x", 100, "[][abcdefghijklmno][x]"},
      {"x abcdefghijklmno y", 100, "[x][abcdefghijklmno][y]"},
      // A quoted phrase is one word: it is never broken apart.
      {"a \"b c\" d", 50, "[a][b c][d]"},
      {"aa bb cc dd ee", 100, "[aa bb cc][dd ee]"},
  };
  for (const Case& c : cases) {
    for (const TTextLayout layout : {TTextLayout::Left, TTextLayout::Centred, TTextLayout::Right}) {
      FixedWidthSurface surface;
      EXPECT_EQ(Joined(Trimmed(FillParagraphLines(c.paragraph, layout, c.line_width, surface))), c.lines)
          << c.paragraph << " in " << c.line_width;
    }
  }
}

TEST(FillParagraphLines, JustifiedLinesWidenGapsFromRightToLeftExceptTheLast) {
  struct Case {
    std::string paragraph;
    int line_width;
    std::string lines;
  };
  const Case cases[] = {
      // "aa bb cc" is 80 wide: two spaces fit before a third would pass 100.
      {"aa bb cc dd ee", 100, "[aa  bb  cc][dd ee]"},
      // Several rounds: every gap gets a space, right to left, then again.
      {"a b c dddddddd", 100, "[a   b    c][dddddddd]"},
      // A line of one word has no gap to widen and is kept as it is.
      {"abc defghijklm", 100, "[abc][defghijklm]"},
      {"abcdefghijklmno x", 100, "[][abcdefghijklmno][x]"},
      // The last line of the paragraph is never stretched.
      {"a b c", 100, "[a b c]"},
  };
  for (const Case& c : cases) {
    FixedWidthSurface surface;
    const std::vector<std::string> lines =
        FillParagraphLines(c.paragraph, TTextLayout::Justified, c.line_width, surface);
    EXPECT_EQ(Joined(Trimmed(lines)), c.lines) << c.paragraph;
  }
}

TEST(JustifyLine, FillsTheLineUpToOneSpaceBelowTheWidth) {
  FixedWidthSurface surface;
  const std::string line = JustifyLine(" one two three four", 300, surface);
  // 18 characters, then 12 spaces in four rounds of three, until one more would pass 300.
  EXPECT_EQ(line, "one     two     three     four");
}

// A font whose run of many spaces measures differently from its single spaces between words (as rounding
// does on a real canvas): the widening must still stop exactly where measuring each step would.
class UnevenSpaceSurface : public FixedWidthSurface {
 public:
  explicit UnevenSpaceSurface(int per_space) : per_space_(per_space) {}
  int TextWidth(std::string_view text) override {
    if (text.size() > 1 && text.find_first_not_of(' ') == std::string_view::npos) {
      return static_cast<int>(text.size()) * per_space_;
    }
    return FixedWidthSurface::TextWidth(text);
  }

 private:
  int per_space_;
};

TEST(JustifyLine, StopsAtTheSameStepWhateverARunOfSpacesMeasures) {
  for (const int per_space : {1, 7, 10, 13, 40}) {
    UnevenSpaceSurface surface(per_space);
    EXPECT_EQ(JustifyLine("a b c", 100, surface), "a   b    c") << per_space;
    EXPECT_EQ(JustifyLine(" one two three four ", 300, surface), "one     two     three     four")
        << per_space;
    EXPECT_EQ(JustifyLine("single", 300, surface), "single") << per_space;
  }
}

TEST(JustifyLine, LongParagraphFillsEveryLineButTheLast) {
  std::string paragraph;
  for (int i = 0; i < 10000; ++i) paragraph += (i % 3 == 0 ? "word " : "longerword ");
  FixedWidthSurface surface;
  const std::vector<std::string> lines = FillParagraphLines(paragraph, TTextLayout::Justified, 800, surface);
  EXPECT_GT(lines.size(), 1000u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_LE(TrimText(lines[i]).size() * 10, 800u) << lines[i];
    ASSERT_GT(TrimText(lines[i]).size() * 10, 800u - 10) << lines[i];
  }
}

TTextPageGeometry ThreeLinePage() {
  TTextPageGeometry geometry;
  geometry.Left = 50;
  geometry.Top = 100;
  geometry.LineWidth = 100;
  geometry.LineHeight = 20;
  geometry.BottomLimit = 160;  // exactly three lines fit
  return geometry;
}

std::string Flow(TTextLayout layout, const std::vector<std::string>& paragraphs,
                 TTextPageGeometry geometry = ThreeLinePage()) {
  FixedWidthSurface surface;
  TTextFlow flow(surface, geometry, layout);
  for (const std::string& paragraph : paragraphs) flow.AddParagraph(paragraph);
  return surface.drawn;
}

TEST(TTextFlow, LinesRunDownThePageAndBreakBeforeOneWouldPassTheBottom) {
  EXPECT_EQ(Flow(TTextLayout::Left, {"l1", "l2", "l3", "l4", "l5"}),
            "(50,100)l1\n(50,120)l2\n(50,140)l3\n--page--\n(50,100)l4\n(50,120)l5\n");
  // An empty paragraph leaves one empty line; a long one continues on the next page.
  EXPECT_EQ(Flow(TTextLayout::Left, {"a", "", "bbbb cccc dddd"}),
            "(50,100)a\n(50,140)bbbb cccc\n--page--\n(50,100)dddd\n");
}

TEST(TTextFlow, APageTooSmallForOneLineStillPlacesOneLinePerPage) {
  TTextPageGeometry geometry = ThreeLinePage();
  geometry.BottomLimit = 110;
  EXPECT_EQ(Flow(TTextLayout::Left, {"a", "b"}, geometry), "(50,100)a\n--page--\n(50,100)b\n");
}

TEST(TTextFlow, AlignmentPlacesTrimmedLines) {
  EXPECT_EQ(Flow(TTextLayout::Centred, {"abc", "  ab "}), "(85,100)abc\n(90,120)ab\n");
  TTextPageGeometry odd = ThreeLinePage();
  odd.LineWidth = 101;
  // (101 - 30) / 2 = 35.5 rounds to 36, (101 - 20) / 2 = 40.5 to 40: halves go to the even neighbour.
  EXPECT_EQ(Flow(TTextLayout::Centred, {"abc", "ab"}, odd), "(86,100)abc\n(90,120)ab\n");
  EXPECT_EQ(Flow(TTextLayout::Right, {"abc", "ab"}), "(120,100)abc\n(130,120)ab\n");
  EXPECT_EQ(Flow(TTextLayout::Justified, {"aa bb cc dd ee"}), "(50,100)aa  bb  cc\n(50,120)dd ee\n");
}

TEST(TTextFlow, AsIsLinesAreDrawnUnchangedAndAFullLastPageAddsAnEmptyOne) {
  EXPECT_EQ(Flow(TTextLayout::AsIs, {"  keep \"this\"  as\tis", "x"}),
            "(50,100)  keep \"this\"  as\tis\n(50,120)x\n--page--\n");
  EXPECT_EQ(Flow(TTextLayout::AsIs, {"a", "", "c", "d"}),
            "(50,100)a\n--page--\n(50,100)c\n(50,120)d\n--page--\n");
  EXPECT_EQ(Flow(TTextLayout::AsIs, {"only"}), "(50,100)only\n");
}

}  // namespace
}  // namespace korvalen::render
