/*
 * Sets up temporary folders and checks them by owner and mode bits. IsOwnFolder() states what
 * counts as private, and the folder makers below each break one part of it: the mode, the owner or
 * being a real folder.
 */
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

#include "support/temp_root.h"

namespace korvalen::test {

// dir_ is declared before env_, so the folder is made under the old TMPDIR before the variable
// names it, and it is removed only after env_ has gone.
TempRoot::TempRoot() {
  env_.Set("TMPDIR", dir_.path().string());
}

std::string PrivateFolderName() {
  return "korvalen-" + std::to_string(::geteuid());
}

bool IsOwnFolder(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat() does not follow links, so a link to a private folder fails S_ISDIR. The mask 077
  // covers group and others: 0700 passes, while 0755 leaves 055 and fails.
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// The journal is all: the run's lock is held on the folder itself.
std::vector<std::string> RunFolderMarks() {
  return {"journal"};
}

void MakeReadOnly(const std::filesystem::path& file) {
  // Replaces the whole mode, leaving 0400.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
}

void MakeFolderOthersMayRead(const std::filesystem::path& folder) {
  std::filesystem::create_directory(folder);
  // Set separately, since the umask may take bits away from a folder as it is made; the mode is
  // then 0755 whatever the umask.
  std::filesystem::permissions(folder,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
}

// Only the superuser gives a folder away; "nobody" is the user every system has.
bool MakeFolderOfAnotherOwner(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return false;
  constexpr uid_t kNobody = 65534;
  // Mode 0700 keeps the folder private in all but its owner, so only the owner check can turn it
  // down.
  if (::mkdir(folder.c_str(), 0700) != 0 || ::chown(folder.c_str(), kNobody, kNobody) != 0)
    throw std::runtime_error("cannot make " + folder.string());
  return true;
}

bool MakeFolderLink(const std::filesystem::path& folder, const std::filesystem::path& target) {
  // The standard call takes the target first, the reverse of this function's order.
  std::filesystem::create_directory_symlink(target, folder);
  return true;
}

void RemoveLink(const std::filesystem::path& link) {
  // Removes the link itself and does not follow it.
  std::filesystem::remove(link);
}

uint32_t SystemTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits and then cut, so the count wraps: 4294968 seconds are 4294968000 ms, which
  // leaves 704.
  return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

}  // namespace korvalen::test
