#pragma once

#include <filesystem>
#include <string_view>

namespace korvalen::platform {

// Whether a file of this name is, or starts, a program where a system opens it: executables, scripts,
// shortcuts, installers, and on Windows whatever else the system counts as dangerous. A downloaded file of
// such a type is never handed to another program, whose opening of it could run the server's code.
bool IsProgramFile(const std::filesystem::path& name);

// The types of the list that both systems refuse, by their extension in lower case with its dot (".exe").
bool IsListedProgramExtension(std::string_view extension);

}  // namespace korvalen::platform
