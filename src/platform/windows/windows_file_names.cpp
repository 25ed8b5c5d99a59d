#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/file_names.h"

namespace korvalen::platform {
namespace {

// The digit of a COM or LPT device name: an ASCII digit, or one of the superscripts ¹ ² ³ (Latin-1's, in
// UTF-8), which Windows reads as that digit, so that "COM¹" reaches the port COM1.
bool IsDeviceDigit(std::string_view text) {
  if (text.size() == 1) return std::isdigit(static_cast<unsigned char>(text[0])) != 0;
  return text == "\u00B9" || text == "\u00B2" || text == "\u00B3";
}

bool IsDeviceName(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kNames.begin(), kNames.end(), stem) != kNames.end()) return true;
  return (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         IsDeviceDigit(std::string_view(stem).substr(3));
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

bool IsTooLongPath(const std::filesystem::path& path) {
  return path.native().size() >= MAX_PATH;
}

}  // namespace korvalen::platform
