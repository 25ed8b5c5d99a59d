/*
 * Turns the inch values in a paper field into printer dots: ParsePaperSize cuts out the number
 * text after each key and scales it by the resolution of that axis.
 */
#include "jobs/paper_size_field.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/convert_error.h"
#include "common/text.h"

namespace korvalen::jobs {
namespace {

// The number text after a key: digits with at most one ".".
std::string_view NumberAfter(std::string_view field, std::string_view key) {
  size_t at = field.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = field.substr(at + key.size());
  size_t end = 0;
  bool seen_point = false;
  // A second "." ends the number, so "8.5.1" gives "8.5"; a sign or blank right after the key
  // gives an empty text, which ParsePaperSize takes as no value.
  while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || (rest[end] == '.' && !seen_point))) {
    seen_point = seen_point || rest[end] == '.';
    ++end;
  }
  return rest.substr(0, end);
}

int InchesToDots(std::string_view number, int dpi) {
  // from_chars ignores the locale: "." is the decimal mark whatever the user's language.
  double inches = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), inches);
  // Ties go to the even dot in the default rounding mode: 8.5 inches at 203 dpi make 1725.5, which
  // becomes 1726.
  double dots = std::nearbyint(inches * dpi);
  // The range must be checked before the cast, which is undefined for a double that int cannot
  // hold.
  if (error != std::errc() || end != number.data() + number.size() ||
      !(dots <= std::numeric_limits<int>::max()))
    throw EConvertError::NotAFloatingPointValue(number);
  return static_cast<int>(dots);
}

}  // namespace

bool IsCustomPaperField(std::string_view field) {
  return ContainsIgnoreCase(field, "PW=");
}

CustomPaperSize ParsePaperSize(std::string_view field, int xdpi, int ydpi) {
  CustomPaperSize size;
  std::string_view width = NumberAfter(field, "PW=");
  if (width.empty()) return size;
  size.width = InchesToDots(width, xdpi);
  std::string_view height = NumberAfter(field, "PH=");
  if (!height.empty()) size.height = InchesToDots(height, ydpi);
  return size;
}

}  // namespace korvalen::jobs
