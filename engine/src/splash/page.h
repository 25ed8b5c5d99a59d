#pragma once

namespace korvalen::engine {

class Document;

struct PageSize {
  double width = 0;
  double height = 0;
};

// One loaded page: what FPDF_PAGE points at. Its Document must outlive it.
struct Page {
  Document& document;
  int index;  // 0-based
  // Size in points as displayed, after the page's own rotation.
  PageSize size;
  int rotation;  // the page's /Rotate in quarter turns clockwise
};

}  // namespace korvalen::engine
