#pragma once

#include <string_view>

namespace korvalen::printer {

// The name of the environment variable that turns the debug log on: a file path to append the lines to, or
// "-" for standard error. Unset or empty, the log is off and lines are dropped.
inline constexpr const char* kDebugLogVariable = "KORVALEN_DEBUG_LOG";

// Writes one line to the debug log when it is on. Never throws: a log that cannot be written is skipped.
void DebugLog(std::string_view line);

}  // namespace korvalen::printer
