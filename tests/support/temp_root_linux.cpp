#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_root.h"

namespace korvalen::test {

TempRoot::TempRoot() {
  env_.Set("TMPDIR", dir_.path().string());
}

std::string PrivateFolderName() {
  return "korvalen-" + std::to_string(::geteuid());
}

bool IsOwnFolder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// The journal is all: the run's lock is held on the folder itself.
std::vector<std::string> RunFolderMarks() {
  return {"journal"};
}

void MakeReadOnly(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
}

}  // namespace korvalen::test
