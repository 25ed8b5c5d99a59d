#pragma once

#include <filesystem>
#include <string_view>

namespace korvalen::jobs {

// Writes bytes to `name` in `folder` (the run's working folder or one below it), replacing a file of that
// name, and returns the path. The name must be a plain file name of this system (no folder part, no device);
// only this user may read the file, and a link in its place is never followed. Throws std::runtime_error when
// the file cannot be written.
std::filesystem::path SaveToFolder(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view bytes);

}  // namespace korvalen::jobs
