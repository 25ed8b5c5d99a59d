/*
 * Reads a colour text into one number: the leading word is cut out, checked to be all hex digits,
 * and split into three channels by its length.
 */
#include "render/text/hex_color.h"

#include <cctype>

namespace korvalen::render {

namespace {

bool IsWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a hex digit, in either case: 'C' becomes 'c', then 2 + 10 = 12.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

}  // namespace

printer::TColor ParseHexColor(std::string_view text, std::size_t* kept_length) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::size_t length = 0;
  while (length < text.size() && IsWordCharacter(text[length])) ++length;
  text = text.substr(0, length);
  // Set before the checks below, so it is also filled in for text that ends up black.
  if (kept_length != nullptr) *kept_length = length;

  for (char c : text) {
    if (!IsHexDigit(c)) return 0;
  }
  unsigned red = 0;
  unsigned green = 0;
  unsigned blue = 0;
  if (text.size() == 6) {
    red = HexValue(text[0]) * 16 + HexValue(text[1]);
    green = HexValue(text[2]) * 16 + HexValue(text[3]);
    blue = HexValue(text[4]) * 16 + HexValue(text[5]);
  } else if (text.size() == 3) {
    // Times 17 doubles a digit: "a" is 10, and 170 is 0xaa.
    red = HexValue(text[0]) * 17;
    green = HexValue(text[1]) * 17;
    blue = HexValue(text[2]) * 17;
  } else {
    return 0;
  }
  // Red is the lowest byte: "ff8000" gives 255 + 128 * 256 = 33023.
  return red + green * 256 + blue * 65536;
}

}  // namespace korvalen::render
