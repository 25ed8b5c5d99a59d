/*
 * Takes the first os-release file that yields a version, then the kernel release, then a fixed
 * text. A file that opens but gives an empty version falls through to the next.
 */
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/os_version.h"

namespace korvalen::platform {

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
