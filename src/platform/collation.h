#pragma once

#include <string>
#include <string_view>

namespace korvalen::platform {

// A key that sorts UTF-8 names as the user's language orders them, letter case ignored: names compare as
// their keys compare (byte for byte). Bytes that are not UTF-8 are read as replacement characters.
std::string CaseInsensitiveSortKey(std::string_view text);

}  // namespace korvalen::platform
