#pragma once

#include <string>

namespace korvalen::app {

// The program's own version: the four numbers compiled in from the build, joined by ".".
std::string ReadFileVersion();

// The client version of this run, "0.0.0.0" until the main window has read it. Every server exchange sends
// it.
const std::string& ClientVersion();
void SetClientVersion(std::string version);

}  // namespace korvalen::app
