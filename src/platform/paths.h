#pragma once

#include <filesystem>
#include <string_view>

namespace korvalen::platform {

// The folder of the running program file: where the engine libraries and the UI module live.
std::filesystem::path ProgramFolder();

// The user's configuration folder ($XDG_CONFIG_HOME, else $HOME/.config), or the program's folder when the
// environment names neither.
std::filesystem::path LocalAppDataFolder();

}  // namespace korvalen::platform
