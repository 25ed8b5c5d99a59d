/*
 * Builds the messages for unreadable numbers, quoting the rejected text so that an empty one still
 * shows as ''.
 */
#include "common/convert_error.h"

#include <string>

namespace korvalen {

EConvertError EConvertError::NotAnInteger(std::string_view text) {
  return EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

EConvertError EConvertError::NotAFloatingPointValue(std::string_view text) {
  return EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace korvalen
