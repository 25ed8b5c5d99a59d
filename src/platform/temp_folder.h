#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvalen::platform {

// This user's private folder for job files: "korvalen-<uid>" under $TMPDIR (or /tmp), created with mode 0700.
// An existing one must be a real folder (not a link) owned by this user and closed to others; otherwise this
// throws std::runtime_error, since another user could read or plant job files there.
std::filesystem::path PrivateTempFolder();

// The same folder without making it: nothing when it does not exist; throws like PrivateTempFolder when it is
// not private.
std::optional<std::filesystem::path> ExistingPrivateTempFolder();

// Milliseconds since the system started, as an unsigned 32-bit count that wraps.
uint32_t TickCount();

}  // namespace korvalen::platform
