/*
 * Answers with the Linux file system's own means: owner and mode bits for privacy, symbolic links,
 * and a FIFO as the thing whose opening can wait.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/own_files.h"

namespace korvalen::test {

std::optional<bool> ClosedToOthers(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at `path` itself, so a symbolic link is judged by its own mode and not by that of
  // its target.
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("no " + path.string());
  // The mask 077 covers every right of group and others: 0600 passes, 0640 does not.
  return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool MakeFileLink(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::filesystem::create_symlink(target, link);
  return true;
}

std::vector<std::filesystem::path> MakeWaitingNonFiles(const std::filesystem::path& folder) {
  const std::filesystem::path fifo = folder / "fifo";
  // Also fails when the name is taken, so it works once per folder.
  if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("no FIFO at " + fifo.string());
  return {fifo};
}

}  // namespace korvalen::test
