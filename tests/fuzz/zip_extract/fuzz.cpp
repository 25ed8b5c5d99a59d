// A file-group package is unpacked into a folder of the private temp folder. Whatever the archive holds,
// nothing may be written outside that folder, no link or device may be made, and the unpacked bytes stay
// within the limit.
#include <fstream>

#include "fuzz_support.h"
#include "jobs/zip_package.h"

namespace fs = std::filesystem;
using korvalen::fuzz::Require;

namespace {

constexpr korvalen::jobs::PackageLimits kLimits{64, 256 * 1024};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korvalen::fuzz::ScratchFolder scratch;
  // The package lies beside its folder as it does in the program; a neighbour shows writes beside it.
  const fs::path zip = scratch.path() / "package.zip";
  const fs::path folder = scratch.path() / "package.zip.dir";
  {
    std::ofstream out(zip, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  try {
    korvalen::jobs::ExtractPackage(zip, folder, kLimits);
  } catch (const korvalen::jobs::EPackageError&) {
    // What was unpacked before the error may stay; it is checked all the same.
  }

  std::uintmax_t unpacked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
    const fs::path& path = entry.path();
    if (path == zip || path == folder) continue;
    Require(korvalen::fuzz::LiesInside(path, folder), "every unpacked path lies inside the package folder");
    const fs::file_status status = fs::symlink_status(path);
    Require(fs::is_regular_file(status) || fs::is_directory(status), "only files and folders are made");
    if (fs::is_regular_file(status)) unpacked += fs::file_size(path);
  }
  Require(unpacked <= kLimits.max_total_bytes, "the unpacked bytes stay within the limit");
  fs::remove_all(folder);
  return 0;
}
