/*
 * Builds the system's version text: OsVersionText reads the os-release files in turn and has
 * OsVersionFromOsRelease parse each, with uname as the next source. Nothing here throws for an
 * absent file or field; each gap leads to the next choice.
 */
#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/os_version.h"

namespace korvalen::platform {
namespace {

std::string Unquote(std::string_view value) {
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
    // A last line without a newline is still parsed; the rest then becomes empty, which ends the
    // loop.
    os_release = end == std::string_view::npos ? std::string_view() : os_release.substr(end + 1);
    if (line.starts_with("ID=")) id = Unquote(line.substr(3));
    if (line.starts_with("VERSION_ID=")) version = Unquote(line.substr(11));
  }
  if (id.empty()) return version;
  if (version.empty()) return id;
  // ID=fedora with VERSION_ID=40 gives "fedora 40"; with one of them absent, the other stands
  // alone without a space.
  return id + " " + version;
}

std::string OsVersionText() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    std::string version = OsVersionFromOsRelease(text.str());
    if (!version.empty()) return version;
  }
  struct utsname names {};
  if (uname(&names) == 0 && names.release[0] != '\0') return names.release;
  return "Unkown Version";
}

}  // namespace korvalen::platform
