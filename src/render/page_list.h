#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalen::render {

// A page list ("1-3,7,2") after its ranges were expanded: ranges became page numbers, single entries are
// still their text and become numbers only when the list is sorted, so a bad single entry fails later than a
// bad range end.
struct ExpandedPageList {
  std::vector<std::string> entries;
};

// Whether the text selects every page: empty or exactly "A".
bool SelectsAllPages(std::string_view page_list);

// Splits at "," and expands each "M-N" entry (split at its first "-", both ends included, none when M > N).
// Throws EConvertError when a range end is not a number, and std::length_error when the list would
// hold more than kMaxPageListEntries pages.
ExpandedPageList ExpandPageList(std::string_view page_list);
inline constexpr size_t kMaxPageListEntries = 1'000'000;

// The page numbers in ascending order, repetitions kept. Throws EConvertError for a single entry
// that is not a number.
std::vector<int> SortPageList(const ExpandedPageList& list);

}  // namespace korvalen::render
