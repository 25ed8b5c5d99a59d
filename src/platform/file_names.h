#pragma once

#include <filesystem>
#include <string_view>

namespace korvalen::platform {

// Whether a name from a download may name a file of its own in a folder of ours: not empty, not "." or "..",
// no folder separator, no NUL; on Windows also none of the characters it forbids, no stream (":"), no
// trailing dot or space, and no device name (CON, NUL, COM1, LPT1, COM¹, ... with any extension), which would
// reach the device instead of a file.
bool IsPlainFileName(std::string_view name);

// Whether a path is too long for the system's file calls: on Windows one of MAX_PATH (260) characters or
// more, which they refuse unless the program declares itself aware of long paths (Wine takes it); never on
// Linux, whose calls say so themselves.
bool IsTooLongPath(const std::filesystem::path& path);

}  // namespace korvalen::platform
