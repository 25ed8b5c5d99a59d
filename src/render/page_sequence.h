#pragma once

#include <vector>

namespace korvalen::render {

// The order in which the pages of a document are drawn. With manual two-sided printing there are two
// printer jobs with the "Duplex" prompt between them; otherwise everything is in `first`.
struct PageSequence {
  std::vector<int> first;
  bool manual_duplex = false;
  std::vector<int> second;  // only with manual_duplex
};

// All pages 1..page_count in document order.
std::vector<int> AllPages(int page_count);

// One-sided: the pages, backwards when `reverse`. Manual two-sided: first the even positions of `pages`
// in reverse list order (so the first half ends with the 2nd entry), then the odd positions in list order;
// each half backwards when `reverse`.
PageSequence BuildPageSequence(const std::vector<int>& pages, bool reverse, bool manual_duplex);

}  // namespace korvalen::render
