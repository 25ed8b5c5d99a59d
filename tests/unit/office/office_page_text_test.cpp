// The page text of word processing jobs and the two halves of manual two-sided printing.
#include "render/office/office_page_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "render/page_sequence.h"

namespace korvalen::render {
namespace {

// Single entries come first in their listed order and the ranges follow them, so "5-7,1,2" gives
// "1,2,5,6,7". For "A" the page count makes the list: 5 pages give 1 to 5, or 5 to 1 when
// reversed.
TEST(WordPageTextTest, SinglesFirstThenRangesExpandedInOrder) {
  struct Case {
    std::string range;
    int pages;
    bool reverse;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"1-3,7", 10, false, "7,1,2,3"},    {"1-2,4-5", 10, false, "1,2,4,5"},
      {"5-7,1,2", 10, true, "1,2,5,6,7"},  // reversing does not touch a page list
      {"4-2,3", 10, false, "3"},           // a backwards range names no pages
      {"A", 5, false, "1,2,3,4,5"},       {"A", 5, true, "5,4,3,2,1"},
      {" 3,2-2", 4, false, " 3,2"},  // single entries stay as they were written
  };
  for (const Case& c : cases) EXPECT_EQ(WordPageText(c.range, c.pages, c.reverse), c.text) << c.range;
}

TEST(WordPageTextTest, BadRangesAreRefused) {
  EXPECT_ANY_THROW(WordPageText("1-x", 5, false));
  EXPECT_ANY_THROW(WordPageText("-", 5, false));
  // This range is well formed but names two billion pages, so the exact type is checked: it has to
  // be refused for its length.
  EXPECT_THROW(WordPageText("1-2000000000", 5, false), std::length_error);
}

TEST(ManualDuplexHalvesTest, EvenPositionsBackwardsFirstThenOddPositions) {
  struct Case {
    std::string text;
    bool reverse;
    std::string first;
    std::string second;
  };
  // Positions count from one in the text: "2,3,4" has just the 3 at an even position. A list that
  // is already reversed gives the same halves as the ascending one, and a single page leaves the
  // first half empty.
  const std::vector<Case> cases = {
      {"2,3,4", false, "3", "2,4"},
      {"1,2,3,4,5", false, "4,2", "1,3,5"},
      {"5,4,3,2,1", true, "4,2", "1,3,5"},
      {"3", false, "", "3"},
  };
  for (const Case& c : cases) {
    const PageSequence halves = BuildPageSequence(PageTextNumbers(c.text), c.reverse, true);
    EXPECT_EQ(JoinPages(halves.first), c.first) << c.text;
    EXPECT_EQ(JoinPages(halves.second), c.second) << c.text;
  }
  EXPECT_ANY_THROW(PageTextNumbers("1,,2"));
}

TEST(RequestedPagesTest, ListedOrderWithRangesExpanded) {
  EXPECT_EQ(RequestedPages("7,1-3"), (std::vector<int>{7, 1, 2, 3}));
  EXPECT_EQ(RequestedPages("4,2"), (std::vector<int>{4, 2}));
  EXPECT_TRUE(RequestedPages("").empty());
  // A small "a" is refused here, while an empty text is simply no pages.
  EXPECT_ANY_THROW(RequestedPages("a"));
}

}  // namespace
}  // namespace korvalen::render
