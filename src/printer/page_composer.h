#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace korvalen::printer {

// A page of another PDF document put on a sheet of a job as that document's own content, not drawn. The
// page, as a viewer shows it and turned by `rotation` quarter turns clockwise, fills the rectangle, which is
// in points from the sheet's top-left corner.
struct TPlacedPage {
  int sheet = 0;  // 0-based page of the job's document
  int page = 0;   // 0-based page of the placed document
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  int rotation = 0;
};

// A sheet of a job's document: its size in points.
struct TSheet {
  double width = 0;
  double height = 0;
};

// Writes a job's document from what was drawn on its sheets (a PDF) and the pages placed on them, each over
// the drawing of its sheet. The document path that places pages supplies it; the printer calls it when the
// document ends.
class TPageComposer {
 public:
  // Takes a piece of the document; false when the receiver no longer takes any.
  using Writer = std::function<bool(const void* data, std::size_t size)>;

  virtual ~TPageComposer() = default;
  // `sheets` are the document's sheets in order. `drawn` is the PDF of what was drawn on them, a page per
  // sheet, or empty when nothing was drawn on any: the composer then makes blank sheets of those sizes.
  // Throws std::exception when the document cannot be written; a writer that refuses a piece is such a
  // failure.
  virtual void Compose(std::string_view drawn, std::span<const TSheet> sheets,
                       std::span<const TPlacedPage> pages, const Writer& write) = 0;
};

}  // namespace korvalen::printer
