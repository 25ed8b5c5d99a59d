#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace korvalen::jobs {

class EPackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a package may hold. A print package of a few documents is far below all of them; a ZIP bomb is stopped
// while it inflates, long before it fills the disk. Documents rarely shrink a hundredfold, while a bomb
// shrinks about a thousandfold: beyond `free_bytes`, a package may unpack to at most `max_ratio` times its
// own size, and never to more than `max_total_bytes`.
struct PackageLimits {
  uint64_t max_members = 10000;
  uint64_t max_total_bytes = uint64_t(2) << 30;  // 2 GiB unpacked
  uint64_t free_bytes = uint64_t(128) << 20;     // 128 MiB unpacked, whatever the package's size
  uint64_t max_ratio = 100;

  // The most bytes a package of `package_size` bytes may unpack to.
  uint64_t UnpackedCap(uint64_t package_size) const;
};

// Unpacks every member of the ZIP archive at `zip` into `folder` (created; members in sub-folders go into
// sub-folders; files of the same name are replaced). Member names that would leave the folder (absolute
// names, "..", "\" used as a separator to climb out), links and devices are refused, and so are two members
// whose names differ only in letter case (one file on Windows), and members whose path would be too long for
// the system's file calls; these are found before anything is written.
// So is an archive that breaks the limits. Throws EPackageError with the reason; the files unpacked before
// the error stay, the member being unpacked when it came is removed.
void ExtractPackage(const std::filesystem::path& zip, const std::filesystem::path& folder,
                    const PackageLimits& limits = {});

}  // namespace korvalen::jobs
