#pragma once

#include <string>

namespace korvalen::engine {

// A number as PDF writes it: plain decimal with at most six places, no exponent and no trailing zeros
// ("0.5", "-12", "595.276"). Values too small to show are "0"; a value that is not finite is "0" too, as a
// PDF reader takes nothing else.
std::string PdfNumber(double value);

}  // namespace korvalen::engine
