#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

// Whether `text` contains `needle`, both compared in upper case (ASCII letters only; other bytes as they
// are).
bool ContainsIgnoreCase(std::string_view text, std::string_view needle);

// Whether two texts are equal when compared in upper case (ASCII letters only).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The non-empty items of a comma-separated list, as they stand.
std::vector<std::string> SplitCommaList(std::string_view list);

}  // namespace korvalen
