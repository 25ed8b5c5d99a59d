#pragma once

#include <string>

namespace korvalen::test {

// The system's own text for a file that does not exist, ending in a full stop, as the program puts it
// after "cannot be read: ".
std::string MissingFileText();

}  // namespace korvalen::test
