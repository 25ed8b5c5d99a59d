/*
 * Turns page list text into page numbers in two stages. ExpandPageList splits at commas and lets
 * AddRange write out ranges, and SortPageList later converts the entries to integers and orders
 * them. Both ways of adding entries enforce the same size limit.
 */
#include "render/page_list.h"

#include <algorithm>
#include <stdexcept>

#include "jobs/record_fields.h"

namespace korvalen::render {
namespace {

void AddRange(std::string_view entry, size_t dash, std::vector<std::string>& entries) {
  const int first = jobs::StrToInt(entry.substr(0, dash));
  const int last = jobs::StrToInt(entry.substr(dash + 1));
  if (first > last) return;
  // A range is expanded before the document is open, so its size is bounded here rather than by the page
  // count: "1-2000000000" must fail, not exhaust memory.
  const auto count = static_cast<size_t>(static_cast<long long>(last) - first + 1);
  // The inner minimum keeps the unsigned subtraction from wrapping. With 999,998 entries present,
  // "1-3" needs 3 places where 2 remain, so it throws before adding anything.
  if (count > kMaxPageListEntries - std::min(entries.size(), kMaxPageListEntries)) {
    throw std::length_error("The page list selects more than " + std::to_string(kMaxPageListEntries) +
                            " pages");
  }
  // The counter is wider than int so that a range ending at the largest int can still step past it
  // and stop.
  for (long long page = first; page <= last; ++page) entries.push_back(std::to_string(page));
}

}  // namespace

bool SelectsAllPages(std::string_view page_list) {
  return page_list.empty() || page_list == "A";
}

ExpandedPageList ExpandPageList(std::string_view page_list) {
  ExpandedPageList list;
  size_t start = 0;
  while (true) {
    const size_t comma = page_list.find(',', start);
    // Without a further comma the length is huge, and substr cuts it to the rest. Empty text or a
    // trailing comma therefore yields an empty entry.
    const std::string_view entry = page_list.substr(start, comma - start);
    const size_t dash = entry.find('-');
    if (dash == std::string_view::npos) {
      if (list.entries.size() >= kMaxPageListEntries) {
        throw std::length_error("The page list selects more than " + std::to_string(kMaxPageListEntries) +
                                " pages");
      }
      list.entries.emplace_back(entry);
    } else {
      AddRange(entry, dash, list.entries);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return list;
}

std::vector<int> SortPageList(const ExpandedPageList& list) {
  std::vector<int> pages;
  pages.reserve(list.entries.size());
  // Converting first gives numeric order, with 9 before 10. "1-3,7,2" ends as 1, 2, 2, 3, 7.
  for (const std::string& entry : list.entries) pages.push_back(jobs::StrToInt(entry));
  std::sort(pages.begin(), pages.end());
  return pages;
}

}  // namespace korvalen::render
