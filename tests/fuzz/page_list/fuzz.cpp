// The page list of a job's options ("1-3,7,2"): expansion stays bounded, sorting yields ascending pages.
#include <algorithm>
#include <stdexcept>

#include "common/convert_error.h"
#include "fuzz_support.h"
#include "render/page_list.h"

using korvalen::fuzz::Require;

// Expands the input as a page list and sorts the result, with checks after each step. A refusal
// through one of the caught exceptions ends the run as a pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = korvalen::fuzz::AsText(data, size);
  korvalen::render::ExpandedPageList list;
  try {
    list = korvalen::render::ExpandPageList(text);
  } catch (const korvalen::EConvertError&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  Require(list.entries.size() <= korvalen::render::kMaxPageListEntries, "the expanded list is bounded");
  // Reads as an implication: a non-empty text that selects all pages must expand to exactly one
  // entry.
  Require(!korvalen::render::SelectsAllPages(text) || text.empty() || list.entries.size() == 1,
          "\"A\" is a single entry");

  std::vector<int> pages;
  try {
    pages = korvalen::render::SortPageList(list);
  } catch (const korvalen::EConvertError&) {
    return 0;
  }
  // Sorting must not drop repeated pages: three entries stay three pages, and equal neighbours
  // still count as ascending.
  Require(pages.size() == list.entries.size(), "every entry becomes one page");
  Require(std::is_sorted(pages.begin(), pages.end()), "the pages are in ascending order");
  return 0;
}
