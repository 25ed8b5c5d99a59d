#include "render/text_canvas_surface.h"

#include "printer/printer_canvas.h"

namespace korvalen::render {

namespace {
// Words and short phrases; whole lines rarely repeat and would only grow the table.
constexpr std::size_t kRememberedWidthLength = 40;
}  // namespace

int TTextCanvasSurface::TextWidth(std::string_view text) {
  if (text.size() > kRememberedWidthLength) return printer_.Canvas().TextWidth(text);
  const auto known = widths_.find(std::string(text));
  if (known != widths_.end()) return known->second;
  const int width = printer_.Canvas().TextWidth(text);
  widths_.emplace(std::string(text), width);
  return width;
}

void TTextCanvasSurface::TextOut(int x, int y, std::string_view text) {
  printer_.Canvas().TextOut(x, y, text);
}

void TTextCanvasSurface::NewPage() {
  printer_.NewPage();
}

}  // namespace korvalen::render
