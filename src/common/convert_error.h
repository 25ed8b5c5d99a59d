#pragma once

#include <stdexcept>
#include <string_view>

namespace korvalen {

// A number in a job or its options that cannot be read; it ends the processing of the job. The class name
// is part of what the document paths report ("Error: EConvertError").
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // "'<text>' is not a valid integer value"
  static EConvertError NotAnInteger(std::string_view text);
  // "'<text>' is not a valid floating point value"
  static EConvertError NotAFloatingPointValue(std::string_view text);
};

}  // namespace korvalen
