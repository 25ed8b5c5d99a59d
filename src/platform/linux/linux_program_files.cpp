#include <algorithm>
#include <cctype>
#include <string>

#include "platform/program_files.h"

namespace korvalen::platform {

// The spooler takes a file as data and runs no program for it; the list is refused all the same, so that a
// job gets the same answer on both systems.
bool IsProgramFile(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return IsListedProgramExtension(extension);
}

}  // namespace korvalen::platform
