// Page lists, page sequences and the placement of a page on the printable area.
#include "render/page_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/convert_error.h"
#include "render/page_placement.h"
#include "render/page_sequence.h"

namespace korvalen::render {
namespace {

// Chains the two steps that the tests below also take apart: expansion resolves the ranges, and
// sorting turns the entries into numbers in ascending order.
std::vector<int> Pages(const std::string& list) {
  return SortPageList(ExpandPageList(list));
}

TEST(PageList, ExpandsAndSortsKeepingRepetitions) {
  struct Case {
    std::string list;
    std::vector<int> pages;
  };
  // A range that runs downwards selects nothing, and "1--2" is such a range, from 1 to -2. Numbers
  // are not checked against a page count here, so 0 and 99 pass. "10,9,1-2" shows that the order
  // is numeric, as text order would put 10 before 9.
  const std::vector<Case> cases = {
      {"1-2,4-5", {1, 2, 4, 5}},
      {"5-7,1", {1, 5, 6, 7}},
      {"2,2", {2, 2}},
      {"3-1", {}},
      {"3-1,2", {2}},
      {"0", {0}},
      {"99", {99}},
      {"10,9,1-2", {1, 2, 9, 10}},
      {"4-4", {4}},
      {" 3", {3}},
      {"1--2", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pages(c.list), c.pages) << c.list;
}

TEST(PageList, AllPagesMarkers) {
  // Only the empty list and exactly "A" mean all pages; a small letter or a longer list does not.
  EXPECT_TRUE(SelectsAllPages(""));
  EXPECT_TRUE(SelectsAllPages("A"));
  EXPECT_FALSE(SelectsAllPages("a"));
  EXPECT_FALSE(SelectsAllPages("A,1"));
}

TEST(PageList, BadRangeEndsFailWhenExpandingAndBadSinglesWhenSorting) {
  // Range ends are read while expanding. "-3" is taken as a range with an empty start, not as a
  // negative page, so it fails here too.
  for (const std::string list : {"1-", "-", "-3", "a-2", "1-b", "1-2.5"}) {
    EXPECT_THROW(ExpandPageList(list), EConvertError) << list;
  }
  // Entries without a hyphen stay text until they are sorted. An empty list expands to one empty
  // entry and "1," to a second, empty one, so both get through the first step and fail in the
  // second.
  for (const std::string list : {"a", "1,", "", "2,x", "1.5"}) {
    ExpandedPageList expanded;
    ASSERT_NO_THROW(expanded = ExpandPageList(list)) << list;
    EXPECT_THROW(SortPageList(expanded), EConvertError) << list;
  }
  try {
    // The loop above has already shown that "a" raises the error, so this block compares only its
    // text.
    SortPageList(ExpandPageList("a"));
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'a' is not a valid integer value");
  }
}

TEST(PageList, AHugeRangeIsRefusedBeforeItFillsMemory) {
  EXPECT_THROW(ExpandPageList("1-2000000000"), std::length_error);
  // The limit is not just a matter of one enormous number: these two ranges ask for 1,200,000
  // entries between them. The error is a length_error, distinct from the EConvertError of an
  // unreadable number.
  EXPECT_THROW(ExpandPageList("1-600000,1-600000"), std::length_error);
  EXPECT_EQ(ExpandPageList("1-10000").entries.size(), 10000u);
}

TEST(PageSequence, OneAndTwoSided) {
  struct Case {
    std::vector<int> pages;
    bool reverse;
    bool duplex;
    std::vector<int> first;
    std::vector<int> second;
  };
  // Two-sided printing splits by position in the list, not by page number: of 2, 3, 4 the second
  // entry, 3, goes into the first pass and 2 and 4 into the second. Without reversal the first
  // pass runs backwards, so five pages give 4, 2 and then 1, 3, 5. Reversal turns both passes
  // round. A single page leaves the first pass empty.
  const std::vector<Case> cases = {
      {{1, 2, 3}, false, false, {1, 2, 3}, {}},
      {{1, 2, 3}, true, false, {3, 2, 1}, {}},
      {{1, 2, 3, 4, 5}, false, true, {4, 2}, {1, 3, 5}},
      {{1, 2, 3, 4, 5}, true, true, {2, 4}, {5, 3, 1}},
      {{1, 2, 3, 4, 5, 6}, false, true, {6, 4, 2}, {1, 3, 5}},
      {{2, 3, 4}, false, true, {3}, {2, 4}},
      {{7}, false, true, {}, {7}},
      {{}, false, true, {}, {}},
  };
  for (const Case& c : cases) {
    const PageSequence sequence = BuildPageSequence(c.pages, c.reverse, c.duplex);
    EXPECT_EQ(sequence.first, c.first);
    EXPECT_EQ(sequence.second, c.second);
    // The flag follows the request even when one or both passes are empty.
    EXPECT_EQ(sequence.manual_duplex, c.duplex);
  }
  EXPECT_EQ(AllPages(3), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(AllPages(0).empty());
}

TEST(PagePlacement, RoundsHalvesToEven) {
  // An exact half goes to the even neighbour, so 1.5 and 2.5 both give 2.
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  EXPECT_EQ(RoundHalfEven(-1.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
  // A value beyond the range of int is held at the largest int and raises no error.
  EXPECT_EQ(RoundHalfEven(1e12), 2147483647);
}

// A4 on a 600 dpi printer with 12 pt margins: printable area 4760 x 6816 pixels.
PlacementInput A4Page() {
  PlacementInput input;
  input.page_width = 595.28;
  input.page_height = 841.89;
  input.area_width = 4760;
  input.area_height = 6816;
  input.xdpi = 600;
  input.ydpi = 600;
  return input;
}

TEST(PagePlacement, Modes) {
  struct Case {
    const char* name;
    PlacementInput input;
    PagePlacement expected;
  };
  PlacementInput landscape = A4Page();
  std::swap(landscape.page_width, landscape.page_height);
  // The input is taken by value, so a change made for one case cannot leak into another.
  auto with = [](PlacementInput input, auto change) {
    change(input);
    return input;
  };
  // Expected values are left, top, width, height and quarter turns. At 600 dpi 595.28 pt is
  // 4960.67 pixels, rounded to 4961. Centring gives (4760 - 4961) / 2 = -100.5, which comes out as
  // -100, so a page larger than the area starts outside it. Fitting scales by 4760 / 4960.67,
  // which makes the height 6732 and leaves (6816 - 6732) / 2 = 42 above.
  const std::vector<Case> cases = {
      {"actual size", A4Page(), {0, 0, 4961, 7016, 0}},
      {"actual size centred, larger than the area",
       with(A4Page(), [](auto& i) { i.auto_center = true; }),
       {-100, -100, 4961, 7016, 0}},
      {"fit", with(A4Page(), [](auto& i) { i.fit = true; }), {0, 42, 4760, 6732, 0}},
      {"fit enlarges",
       with(A4Page(),
            [](auto& i) {
              // The narrower side of the area decides: the square grows to 4760, and (6816 - 4760)
              // / 2 = 1028 centres it vertically.
              i.fit = true;
              i.page_width = 100;
              i.page_height = 100;
            }),
       {0, 1028, 4760, 4760, 0}},
      {"auto rotate turns landscape",
       with(landscape, [](auto& i) { i.auto_rotate = true; }),
       {0, 0, 4961, 7016, 3}},
      {"auto rotate keeps a square",
       with(A4Page(),
            [](auto& i) {
              i.auto_rotate = true;
              i.page_width = 500;
              i.page_height = 500;
            }),
       {0, 0, 4167, 4167, 0}},
      {"fixed quarter turn",
       with(A4Page(),
            [](auto& i) {
              // A fixed turn is kept as it is with auto rotate on, and a quarter turn exchanges
              // the two sides.
              i.rotation = 1;
              i.auto_rotate = true;
            }),
       {0, 0, 7016, 4961, 1}},
      {"half turn keeps axes", with(A4Page(), [](auto& i) { i.rotation = 2; }), {0, 0, 4961, 7016, 2}},
      {"custom size wins over fit",
       with(A4Page(),
            [](auto& i) {
              // The custom size is used as pixels and, unlike a fitted page, is not centred unless
              // auto_center asks for it.
              i.fit = true;
              i.custom_width = 1200;
              i.custom_height = 1800;
            }),
       {0, 0, 1200, 1800, 0}},
      {"custom size exchanged for an auto-turned page",
       with(landscape,
            [](auto& i) {
              // The automatic turn makes 1200 x 1800 into 1800 x 1200 before centring: (4760 -
              // 1800) / 2 = 1480 and (6816 - 1200) / 2 = 2808.
              i.auto_rotate = true;
              i.custom_width = 1200;
              i.custom_height = 1800;
              i.auto_center = true;
            }),
       {1480, 2808, 1800, 1200, 3}},
      {"custom size not exchanged for a fixed turn",
       with(A4Page(),
            [](auto& i) {
              i.rotation = 1;
              i.custom_width = 1200;
              i.custom_height = 1800;
            }),
       {0, 0, 1200, 1800, 1}},
      {"200-inch page",
       with(A4Page(),
            [](auto& i) {
              // 14400 pt is 120000 pixels at 600 dpi, and fitting brings it down to the same 4760
              // square as the small page above.
              i.page_width = 14400;
              i.page_height = 14400;
              i.fit = true;
            }),
       {0, 1028, 4760, 4760, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlacePage(c.input), c.expected) << c.name;
}

}  // namespace
}  // namespace korvalen::render
