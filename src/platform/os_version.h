#pragma once

#include <string>

namespace korvalen::platform {

// The operating system's name and version for the user agent: "<ID> <VERSION_ID>" from os-release
// ("debian 12"), else the kernel release; on Windows "<major>.<minor>.<build>" ("10.0.19045"); else
// "Unkown Version".
std::string OsVersionText();

// The same from an os-release text; empty when it names neither ID nor VERSION_ID.
std::string OsVersionFromOsRelease(std::string_view os_release);

}  // namespace korvalen::platform
