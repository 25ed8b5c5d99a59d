/*
 * Picks ID and VERSION_ID out of an os-release text, line by line, and joins what it finds with a
 * space.
 */
#include <string_view>

#include "platform/os_version.h"

namespace korvalen::platform {
namespace {

std::string Unquote(std::string_view value) {
  // Only a matching pair is removed; the size test keeps a single quote character from counting as
  // both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

}  // namespace

std::string OsVersionFromOsRelease(std::string_view os_release) {
  std::string id;
  std::string version;
  while (!os_release.empty()) {
    size_t end = os_release.find('\n');
    std::string_view line = os_release.substr(0, end);
    os_release = end == std::string_view::npos ? std::string_view() : os_release.substr(end + 1);
    // The match is at the line's start, so "ID_LIKE=" and "VERSION_ID=" do not pass for "ID=". A
    // repeated key overwrites the earlier value.
    if (line.starts_with("ID=")) id = Unquote(line.substr(3));
    if (line.starts_with("VERSION_ID=")) version = Unquote(line.substr(11));
  }
  if (id.empty()) return version;
  if (version.empty()) return id;
  return id + " " + version;
}

}  // namespace korvalen::platform
