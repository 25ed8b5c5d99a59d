// What every test program finds through its environment, on both systems.
#include <cstdlib>
#include <stdexcept>

#include "support/process.h"

namespace korvalen::test {
namespace {

// Treats an empty value like an unset one, so that no caller builds a path from nothing.
std::string RequiredEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0')
    throw std::runtime_error(std::string(name) + " is not set: run the tests through ctest");
  return value;
}

}  // namespace

// Passes on just the listed variables, so whatever else is set in the tester's shell does not
// reach the program. A variable that is set but empty is copied as empty; an unset one is left
// out.
std::map<std::string, std::string> BaseEnvironment() {
  std::map<std::string, std::string> env;
  for (const char* name : {"PATH", "LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) env[name] = value;
  }
  // Applies only when PATH is unset; an empty PATH stays empty.
  if (env.find("PATH") == env.end()) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  return env;
}

std::filesystem::path BinDir() {
  return RequiredEnv("KORVALEN_BIN_DIR");
}

std::filesystem::path TestsDir() {
  return std::filesystem::path(RequiredEnv("KORVALEN_SOURCE_DIR")) / "tests";
}

}  // namespace korvalen::test
