/*
 * Converts page lists between text and numbers. Splitting and range expansion are shared, but the
 * resulting order differs: WordPageText moves single pages ahead of the ranges, while
 * RequestedPages leaves each entry in its place. WordPageText returns its ranges already expanded,
 * which is why PageTextNumbers can read that text one number per entry.
 */
#include "render/office/office_page_text.h"

#include <algorithm>
#include <stdexcept>

#include "jobs/record_fields.h"
#include "render/page_list.h"

namespace korvalen::render {
namespace {

// Empty entries are kept: "" gives one empty entry, and "1," gives "1" and an empty one.
std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t end = text.find(','); end != std::string_view::npos;
       start = end + 1, end = text.find(',', start))
    entries.emplace_back(text.substr(start, end - start));
  entries.emplace_back(text.substr(start));
  return entries;
}

// Appends M..N of a "M-N" entry (split at its first "-"), checking the total before growing.
void AppendRange(std::string_view entry, size_t dash, std::vector<std::string>& entries) {
  const int first = jobs::StrToInt(entry.substr(0, dash));
  const int last = jobs::StrToInt(entry.substr(dash + 1));
  // A backward range such as "5-3" adds no pages and is not an error.
  if (first > last) return;
  // The sum is done in 64 bits because the size of "0-2147483647" does not fit an int. Checking
  // first also keeps such a range from filling memory.
  if (static_cast<long long>(last) - first + 1 + static_cast<long long>(entries.size()) >
      static_cast<long long>(kMaxPageListEntries))
    throw std::length_error("The page list names more than " + std::to_string(kMaxPageListEntries) +
                            " pages");
  // The counter is wider than int so that it can step past a last page of 2147483647 and end the
  // loop.
  for (long long page = first; page <= last; ++page) entries.push_back(std::to_string(page));
}

}  // namespace

std::string WordPageText(std::string_view page_range, int page_count, bool reverse) {
  if (page_range == "A") {
    std::vector<int> pages;
    for (int page = 1; page <= page_count; ++page) pages.push_back(page);
    // Reversal applies to "A" only; an explicit list keeps the order built below.
    if (reverse) std::reverse(pages.begin(), pages.end());
    return JoinPages(pages);
  }
  const std::vector<std::string> split = SplitAtCommas(page_range);
  std::vector<std::string> singles;
  std::vector<std::string> expanded;
  for (const std::string& entry : split) {
    const size_t dash = entry.find('-');
    if (dash == std::string::npos) {
      singles.push_back(entry);
    } else {
      AppendRange(entry, dash, expanded);
    }
  }
  // Ranges go behind the singles: "5-6,9,1-2" becomes "9,5,6,1,2".
  singles.insert(singles.end(), expanded.begin(), expanded.end());
  std::string text;
  for (size_t index = 0; index < singles.size(); ++index) text += (index == 0 ? "" : ",") + singles[index];
  return text;
}

std::vector<int> PageTextNumbers(std::string_view page_text) {
  std::vector<int> numbers;
  for (const std::string& entry : SplitAtCommas(page_text)) numbers.push_back(jobs::StrToInt(entry));
  return numbers;
}

std::vector<int> RequestedPages(std::string_view pages) {
  std::vector<int> numbers;
  if (pages.empty()) return numbers;
  for (const std::string& entry : SplitAtCommas(pages)) {
    // The search starts at the first character that is not a blank. In "1-3" the dash is at 1 and
    // marks a range; in "-3" it is at 0, so the whole entry is read as one number.
    const size_t dash = entry.find('-', entry.find_first_not_of(' '));
    if (dash == std::string::npos || dash == 0) {
      numbers.push_back(jobs::StrToInt(entry));
      continue;
    }
    std::vector<std::string> range;
    AppendRange(entry, dash, range);
    // AppendRange saw only its own empty list, so the total with the pages gathered so far is
    // checked here.
    if (numbers.size() + range.size() > kMaxPageListEntries)
      throw std::length_error("The page list names more than " + std::to_string(kMaxPageListEntries) +
                              " pages");
    for (const std::string& page : range) numbers.push_back(std::stoi(page));
  }
  return numbers;
}

std::string JoinPages(const std::vector<int>& pages) {
  std::string text;
  for (const int page : pages) text += (text.empty() ? "" : ",") + std::to_string(page);
  return text;
}

}  // namespace korvalen::render
