/*
 * Fills the message patterns: only the first "%s" is replaced, and a pattern without one comes
 * back unchanged.
 */
#include "printer/printer_error.h"

namespace korvalen::printer {

std::string FillMessage(const std::string& pattern, const std::string& value) {
  std::string text = pattern;
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace korvalen::printer
