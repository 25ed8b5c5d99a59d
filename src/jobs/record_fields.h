#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalen::jobs {

// Splits a printer record's target text at every "|". Empty fields count; an empty text has no fields. A
// field that starts with a double quote runs to the next lone double quote (a doubled one stands for one
// quote) and its value is what lies between the quotes; without a closing quote it runs to the end of the
// text.
std::vector<std::string> SplitRecordFields(std::string_view text);

// A decimal integer as the record carries it: optional blanks before it, an optional sign, digits, nothing
// after. Throws EConvertError "'<text>' is not a valid integer value" otherwise.
int StrToInt(std::string_view text);

}  // namespace korvalen::jobs
