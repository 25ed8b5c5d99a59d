#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "printer/printer.h"
#include "render/text/text_layout.h"

namespace korvalen::render {

// The text layout's surface on a printer's canvas during a job. Word widths repeat a great deal in a text,
// so the widths of short texts are kept, up to a bound, for the lifetime of the surface (the font does not
// change then).
class TTextCanvasSurface : public TTextSurface {
 public:
  explicit TTextCanvasSurface(printer::TPrinter& printer) : printer_(printer) {}

  int TextWidth(std::string_view text) override;
  std::int64_t TextWidthUpTo(std::string_view text, std::int64_t limit) override;
  void TextOut(int x, int y, std::string_view text) override;
  void NewPage() override;

 private:
  printer::TPrinter& printer_;
  std::unordered_map<std::string, int> widths_;
};

}  // namespace korvalen::render
