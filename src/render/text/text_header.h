#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_canvas.h"
#include "printer/printer_types.h"

namespace korvalen::render {

// A text job file whose header or numbers cannot be read.
class ETextFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TTextLayout { Left, Centred, Right, Justified, AsIs };

// What the first line of a text job file asks for.
struct TTextHeader {
  TTextLayout Layout = TTextLayout::Left;
  printer::TFont Font;    // name, size in points, styles and colour; the printer sets the resolution
  double LeftMargin = 0;  // inches
  double TopMargin = 0;
  double RightMargin = 0;
  double BottomMargin = 0;
};

inline constexpr std::size_t kTextHeaderFields = 13;

// Splits the header line at every "|". A field that begins with a double quote runs to the next lone
// double quote, in which two double quotes stand for one; what follows the closing quote up to the next
// "|" belongs to the same field. A "|" at the end gives an empty last field.
std::vector<std::string> SplitHeaderFields(std::string_view line);

// Field 0: "0" is portrait, anything else landscape. Needs at least one field.
printer::TPrinterOrientation ParseTextOrientation(const std::vector<std::string>& fields);

// Fields 1 to 12; throws ETextFile when there are fewer than 13 fields or a number cannot be read.
TTextHeader ParseTextHeader(const std::vector<std::string>& fields);

// A decimal number with "." as the decimal separator, the whole text; throws ETextFile otherwise.
double ParseDecimal(const std::string& text);

// Rounds to the nearest integer, halves to even; throws ETextFile when the result is no int.
int RoundToInt(double value);

}  // namespace korvalen::render
