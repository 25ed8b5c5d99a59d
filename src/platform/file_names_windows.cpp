/*
 * Judges a file name in three steps: forbidden characters, then the last character, then the
 * reserved device names.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/file_names.h"

namespace korvalen::platform {
namespace {

bool IsDeviceName(std::string_view name) {
  // Cutting at the first dot, not the last, catches a device name under several extensions:
  // "nul.tar.gz" gives "nul", and "con .txt" gives "con " and then "con".
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kNames.begin(), kNames.end(), stem) != kNames.end()) return true;
  // Exactly four characters, so "COM1" matches while "COM10" and "COMA" stay ordinary names.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         std::isdigit(static_cast<unsigned char>(stem[3]));
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  return name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

}  // namespace korvalen::platform
