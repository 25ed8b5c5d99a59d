/*
 * Takes strerror's words for ENOENT, which lack a full stop, and adds one.
 */
#include <cerrno>
#include <cstring>

#include "support/system_texts.h"

namespace korvalen::test {

std::string MissingFileText() {
  return std::string(std::strerror(ENOENT)) + ".";
}

}  // namespace korvalen::test
