#pragma once

#include <string>

namespace korvalen::test {

// The process environment as both the C library and the system's own calls see it; false with errno set
// when the change is refused.
bool SetVariable(const std::string& name, const std::string& value);
bool UnsetVariable(const std::string& name);

}  // namespace korvalen::test
