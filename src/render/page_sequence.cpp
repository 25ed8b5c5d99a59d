/*
 * Builds the order in which pages are drawn, as one run or as two halves for manual duplex.
 */
#include "render/page_sequence.h"

#include <algorithm>

namespace korvalen::render {

std::vector<int> AllPages(int page_count) {
  std::vector<int> pages;
  // A negative count would turn into an enormous size without the lower bound of 0.
  pages.reserve(static_cast<size_t>(std::max(page_count, 0)));
  for (int page = 1; page <= page_count; ++page) pages.push_back(page);
  return pages;
}

PageSequence BuildPageSequence(const std::vector<int>& pages, bool reverse, bool manual_duplex) {
  PageSequence sequence;
  sequence.manual_duplex = manual_duplex;
  if (!manual_duplex) {
    sequence.first = pages;
  } else {
    // Positions count from 0, so pages 1 to 5 give second = 1, 3, 5 and first = 4, 2 after the
    // reversal below. With `reverse` they become 5, 3, 1 and 2, 4. A single page leaves `first`
    // empty.
    for (size_t position = 0; position < pages.size(); ++position) {
      (position % 2 == 0 ? sequence.second : sequence.first).push_back(pages[position]);
    }
    std::reverse(sequence.first.begin(), sequence.first.end());
  }
  if (reverse) {
    std::reverse(sequence.first.begin(), sequence.first.end());
    std::reverse(sequence.second.begin(), sequence.second.end());
  }
  return sequence;
}

}  // namespace korvalen::render
