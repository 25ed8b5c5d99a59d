/*
 * Linux refuses only empty and dot names, slashes and NUL bytes, and counts no path as too long.
 */
#include "platform/file_names.h"

namespace korvalen::platform {

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool IsTooLongPath(const std::filesystem::path&) {
  return false;
}

}  // namespace korvalen::platform
