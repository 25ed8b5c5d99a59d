#pragma once

namespace korvalen::engine {

// A page's size in points as displayed, after its own rotation.
struct PageSize {
  double width = 0;
  double height = 0;
};

}  // namespace korvalen::engine
