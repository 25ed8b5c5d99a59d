#pragma once

#include <optional>
#include <qpdf/QPDF.hh>
#include <vector>

#include "cairo/cairo_display_box.h"

namespace korvalen::engine {

// What the page dictionaries say that the renderer's interface does not tell.
struct PageAttributes {
  int rotation = 0;  // /Rotate in quarter turns clockwise, 0 to 3
  bool has_transparency = false;
  std::optional<PageSize> size;  // as displayed, when the boxes are plain (PlainDisplaySize)
  // The structure reader read the page, its content streams' dictionaries and the document without repairing
  // anything, so the page as stored is the page the renderer shows.
  bool structure_trusted = true;
};

// The attributes of every page, in page order; empty when the document's structure cannot be read.
std::vector<PageAttributes> ReadPageAttributes(QPDF& structure);

}  // namespace korvalen::engine
