#include "render/text/text_canvas_surface.h"

#include <algorithm>
#include <climits>

#include "printer/printer_canvas.h"

namespace korvalen::render {

namespace {
// Words and short phrases; whole lines rarely repeat and would only grow the table.
constexpr std::size_t kRememberedWidthLength = 40;
// A text of a few distinct words repeats them; one of millions of distinct words would grow the table to
// many times its own size, so it starts again when full.
constexpr std::size_t kRememberedWidths = 1 << 14;
}  // namespace

int TTextCanvasSurface::TextWidth(std::string_view text) {
  if (text.size() > kRememberedWidthLength) return printer_.Canvas().TextWidth(text);
  const auto known = widths_.find(std::string(text));
  if (known != widths_.end()) return known->second;
  const int width = printer_.Canvas().TextWidth(text);
  if (widths_.size() >= kRememberedWidths) widths_.clear();
  widths_.emplace(std::string(text), width);
  return width;
}

std::int64_t TTextCanvasSurface::TextWidthUpTo(std::string_view text, std::int64_t limit) {
  if (text.size() <= kRememberedWidthLength) return TextWidth(text);
  return printer_.Canvas().TextWidthUpTo(text,
                                         static_cast<int>(std::clamp<std::int64_t>(limit, INT_MIN, INT_MAX)));
}

void TTextCanvasSurface::TextOut(int x, int y, std::string_view text) {
  printer_.Canvas().TextOut(x, y, text);
}

void TTextCanvasSurface::NewPage() {
  printer_.NewPage();
}

}  // namespace korvalen::render
