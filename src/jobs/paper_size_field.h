#pragma once

#include <string_view>

namespace korvalen::jobs {

// A page size in printer dots; a width of 0 means "no custom size".
struct CustomPaperSize {
  int width = 0;
  int height = 0;
  bool operator==(const CustomPaperSize&) const = default;
};

// Whether a paper field asks for a custom size: it contains "PW=" in any letter case.
bool IsCustomPaperField(std::string_view field);

// Reads "PW=<inches>" and, only when a width was given, "PH=<inches>" (keys in capitals, first occurrence,
// "." as decimal mark) and converts them to dots at the printer's resolution. Throws EConvertError for a
// number that cannot be read (a lone ".") or a size beyond the integer range.
CustomPaperSize ParsePaperSize(std::string_view field, int xdpi, int ydpi);

}  // namespace korvalen::jobs
