#pragma once

#include <string_view>

namespace korvalen::net {

// Whether a URL host is written as a dotted IPv4 address: cut at the first three "." into four parts (the
// fourth is all the rest), each part trimmed of blanks, non-empty, decimal digits only, 0 to 255.
bool IsIPAddress(std::string_view text);

}  // namespace korvalen::net
