#include <stdlib.h>

#include "support/env_variable.h"

namespace korvalen::test {

// _putenv_s changes the C library's copy and the process's own block, which GetEnvironmentVariableW reads.
bool SetVariable(const std::string& name, const std::string& value) {
  return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

// An empty value removes the variable.
bool UnsetVariable(const std::string& name) {
  return ::_putenv_s(name.c_str(), "") == 0;
}

}  // namespace korvalen::test
