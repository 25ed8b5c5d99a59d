#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvalen::platform {

// Paths from and to the program's UTF-8 text. The narrow conversions of std::filesystem take a code page of
// the system that is not UTF-8 on Windows, so every path made from a name or shown in a message passes here.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace korvalen::platform
