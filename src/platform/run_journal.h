#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::platform {

// The journal of a run folder, as each platform's realisation reads it back: one undo entry a line.
inline constexpr std::size_t kMaxJournalBytes = 64 * 1024;

// The entries of a journal's text; empty lines are none.
std::vector<std::string> JournalLines(std::string_view text);

}  // namespace korvalen::platform
