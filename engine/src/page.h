#pragma once

#include <poppler.h>

#include "gobject_ptr.h"
#include "page_attributes.h"

namespace korvalen::engine {

// One loaded page: what FPDF_PAGE points at. It keeps its document alive on its own.
class Page {
 public:
  Page(GObjectPtr<PopplerPage> page, PageAttributes attributes);

  PopplerPage* poppler() const { return page_.get(); }
  // Size in points as displayed, after the page's own rotation.
  double Width() const { return width_; }
  double Height() const { return height_; }
  int Rotation() const { return attributes_.rotation; }
  bool HasTransparency() const { return attributes_.has_transparency; }

 private:
  GObjectPtr<PopplerPage> page_;
  PageAttributes attributes_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace korvalen::engine
