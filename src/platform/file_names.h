#pragma once

#include <string_view>

namespace korvalen::platform {

// Whether a name from a download may name a file of its own in a folder of ours: not empty, not "." or "..",
// no folder separator, no NUL; on Windows also none of the characters it forbids, no stream (":"), no
// trailing dot or space, and no device name (CON, NUL, COM1, LPT1, COM¹, ... with any extension), which would
// reach the device instead of a file.
bool IsPlainFileName(std::string_view name);

}  // namespace korvalen::platform
