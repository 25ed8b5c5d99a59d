/*
 * Compares texts by ASCII upper case, whatever the locale, and splits comma lists.
 */
#include "common/text.h"

#include <algorithm>

namespace korvalen {
namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool SameUpper(char a, char b) {
  return Upper(a) == Upper(b);
}

}  // namespace

bool ContainsIgnoreCase(std::string_view text, std::string_view needle) {
  return needle.empty() ||
         std::search(text.begin(), text.end(), needle.begin(), needle.end(), SameUpper) != text.end();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameUpper);
}

std::vector<std::string> SplitCommaList(std::string_view list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size()) {
    // Without a further comma, min turns npos into the list's end, and start then passes it and
    // ends the loop. "a,,b" gives a and b.
    const size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) items.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

}  // namespace korvalen
