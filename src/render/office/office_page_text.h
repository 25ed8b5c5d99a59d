#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalen::render {

// The page text of a word processing job: for a page list ("1-3,7"), its single entries as they are, in
// their order, followed by the pages of each range, range after range ("7,1,2,3"); for "A", the pages
// 1..page_count, backwards when `reverse`. Throws EConvertError for a range end that is not a
// number and std::length_error for a list of more than kMaxPageListEntries pages.
std::string WordPageText(std::string_view page_range, int page_count, bool reverse);

// The entries of a page text as numbers, in their order. Throws EConvertError for an entry that is
// not one.
std::vector<int> PageTextNumbers(std::string_view page_text);

// The pages a print request names ("3,1-2" or empty for none), in the order named, ranges expanded.
// Throws EConvertError and std::length_error as above.
std::vector<int> RequestedPages(std::string_view pages);

std::string JoinPages(const std::vector<int>& pages);

}  // namespace korvalen::render
