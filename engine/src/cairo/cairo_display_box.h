#pragma once

#include <optional>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "common/page_size.h"

namespace korvalen::engine {

// A rectangle of PDF user space, corners ordered.
struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

// The box a viewer shows, as poppler takes it: the crop box within the media box, or the media box when the
// crop box is unusable; a page without a usable media box is US Letter.
Box DisplayBox(QPDFPageObjectHelper& page);

// The page's size as displayed (turned by its /Rotate), when its boxes and rotation are plain enough that
// every reader agrees on it: a media box of four numbers and some size, a crop box inside it or none, a
// /Rotate that is a whole multiple of 90 or none, no /UserUnit. Nothing otherwise, and then only the
// renderer can tell.
std::optional<PageSize> PlainDisplaySize(QPDFPageObjectHelper& page);

}  // namespace korvalen::engine
