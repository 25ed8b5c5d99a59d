/*
 * Wraps setenv and unsetenv; the 1 makes setenv replace an existing value, and removing an absent
 * variable succeeds.
 */
#include <cstdlib>

#include "support/env_variable.h"

namespace korvalen::test {

bool SetVariable(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetVariable(const std::string& name) {
  return ::unsetenv(name.c_str()) == 0;
}

}  // namespace korvalen::test
