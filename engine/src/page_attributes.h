#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace korvalen::engine {

// What the page dictionaries say that the renderer's interface does not tell.
struct PageAttributes {
  int rotation = 0;  // /Rotate in quarter turns clockwise, 0 to 3
  bool has_transparency = false;
};

// The attributes of every page, in page order; empty when the document's structure cannot be read. The
// password is the one that opened the document.
std::vector<PageAttributes> ReadPageAttributes(std::span<const unsigned char> document, const char* password);

}  // namespace korvalen::engine
