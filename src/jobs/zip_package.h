#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace korvalen::jobs {

class EPackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a package may hold. A print package of a few documents is far below both; a ZIP bomb is stopped
// while it inflates, long before it fills the disk.
struct PackageLimits {
  uint64_t max_members = 10000;
  uint64_t max_total_bytes = uint64_t(2) << 30;  // 2 GiB unpacked
};

// Unpacks every member of the ZIP archive at `zip` into `folder` (created; members in sub-folders go into
// sub-folders; files of the same name are replaced). Member names that would leave the folder (absolute
// names, "..", "\" used as a separator to climb out), links and devices are refused; so is an archive that
// breaks the limits. Throws EPackageError with the reason; what was unpacked before the error stays.
void ExtractPackage(const std::filesystem::path& zip, const std::filesystem::path& folder,
                    const PackageLimits& limits = {});

}  // namespace korvalen::jobs
