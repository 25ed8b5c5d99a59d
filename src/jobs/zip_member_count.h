#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvalen::jobs {

// The number of members that a ZIP archive's end record (or its 64-bit end record) declares, read from the
// end of the file without opening the archive, so that a package of far too many members is refused before
// its whole directory is read. Nothing when no end record is found; the count is a claim, not a fact: the
// archive's real directory is still checked when it is opened.
std::optional<uint64_t> DeclaredMemberCount(const std::filesystem::path& zip);

}  // namespace korvalen::jobs
