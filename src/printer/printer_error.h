#pragma once

#include <stdexcept>
#include <string>

namespace korvalen::printer {

// Every failure of the printer object and its backends; carries only its message.
class EPrinter : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the one "%s" of a message pattern; the patterns are the fixed English texts of the printer layer.
std::string FillMessage(const std::string& pattern, const std::string& value);

}  // namespace korvalen::printer
