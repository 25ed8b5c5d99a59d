#pragma once

#include <cstddef>
#include <system_error>

namespace korvalen::platform {

// Memory in whole pages straight from the system, zeroed, for buffers that grow large (a downloaded job, its
// decrypted form). Untouched pages of a mapping cost no memory.

// A new mapping of `bytes`, or nullptr with the system's reason in `error`.
void* MapPages(std::size_t bytes, std::error_code& error) noexcept;
// The mapping made larger, moved when it must be; nullptr with the reason when it cannot, and the old
// mapping is then left as it was.
void* GrowPages(void* pages, std::size_t old_bytes, std::size_t new_bytes, std::error_code& error) noexcept;
void UnmapPages(void* pages, std::size_t bytes) noexcept;

// Advice only: a system that cannot follow it still serves the memory.
void PreferLargePages(void* pages, std::size_t bytes) noexcept;
void KeepOutOfCoreDumps(void* pages, std::size_t bytes) noexcept;

}  // namespace korvalen::platform
