// Where a long text is cut into pieces for shaping: never inside a character or a grapheme, at a space
// where there is one, and in pieces whose width pango can hold.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <climits>
#include <string>

#include "printer/cairo/cairo_text_pieces.h"

namespace korvalen::printer {
namespace {

TEST(TextPieceEnd, CutsAtASpaceOrBeforeAGraphemeOfItsOwn) {
  std::string run_of_marks = "x";
  for (int i = 0; i < 100; ++i) run_of_marks += "\xCC\x81";  // combining acute accents
  const struct {
    const char* what;
    std::string text;
    std::size_t start, max_bytes, end;
  } cases[] = {
      {"short enough", "aaaa bbbb", 0, 9, 9},
      {"after the last space", "aaaa bbbb cccc", 0, 10, 10},
      {"after the last space, from a start", "aaaa bbbb cccc dddd", 5, 12, 15},
      {"no space in the second half", "aaa b cccccccccccccccc", 0, 16, 16},
      {"not inside a character", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0, 5, 4},
      {"not before a combining mark", "xxxxe\xCC\x81yyyy", 0, 5, 4},
      {"not inside a joined emoji", "xx\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9yy", 0, 9, 2},
      {"a run of marks longer than the look-back", run_of_marks, 0, 150, 149},
  };
  for (const auto& c : cases) EXPECT_EQ(TextPieceEnd(c.text, c.start, c.max_bytes), c.end) << c.what;
}

TEST(TextPieceBytes, PiecesStayInsidePangosRangeAtReadableSizes) {
  // 10, 100 and 240 points at 600 dots per inch, and a font without size.
  for (const double em : {83.3, 833.0, 2000.0, 0.0}) {
    const std::size_t bytes = TextPieceBytes(em);
    EXPECT_GE(bytes, 256u) << em;
    EXPECT_LE(bytes, 4096u) << em;
    EXPECT_LE(bytes * kMaxEmsPerByte * em * PANGO_SCALE, double{INT_MAX}) << em;
  }
  // A normal line is never cut.
  EXPECT_EQ(TextPieceBytes(83.3), 4096u);
}

}  // namespace
}  // namespace korvalen::printer
