#include "cairo/cairo_pdf_number.h"

#include <array>
#include <charconv>
#include <cmath>

namespace korvalen::engine {

// qpdf's own formatting goes through a string stream each time, which dominated placing hundreds of pages.
std::string PdfNumber(double value) {
  // Past 1e15 six places no longer fit a double's precision; PDF readers stop far below that anyway.
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return "0";
  std::array<char, 32> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
  if (error != std::errc()) return "0";
  std::string number(text.data(), end);
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number == "-0" ? "0" : number;
}

}  // namespace korvalen::engine
