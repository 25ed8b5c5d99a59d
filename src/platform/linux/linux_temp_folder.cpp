/*
 * Places one temporary folder per user below $TMPDIR or /tmp and hands it out only after checking
 * its owner and mode; also gives a millisecond clock.
 */
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/temp_folder.h"

namespace korvalen::platform {
namespace {

std::filesystem::path PrivateTempFolderPath() {
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path folder = (base != nullptr && base[0] == '/') ? base : "/tmp";
  return folder / ("korvalen-" + std::to_string(geteuid()));
}

// A real folder (not a link) owned by this user and closed to others.
void CheckPrivate(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat looks at a link itself, so a link fails the folder test. The mask 077 finds any right of
  // group or others: 0750 leaves 050 and is refused.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0)
    throw std::runtime_error("The temporary folder " + folder.string() +
                             " is not a private folder of this user; remove it and try again");
}

}  // namespace

std::filesystem::path PrivateTempFolder() {
  const std::filesystem::path folder = PrivateTempFolderPath();
  // EEXIST is no failure, but the folder found may be anyone's, hence the check that follows.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("Cannot create the temporary folder " + folder.string() + ": " +
                             std::strerror(errno));
  CheckPrivate(folder);
  return folder;
}

std::optional<std::filesystem::path> ExistingPrivateTempFolder() {
  const std::filesystem::path folder = PrivateTempFolderPath();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::nullopt;
  CheckPrivate(folder);
  return folder;
}

// Counts from the monotonic clock, so setting the system time does not move it. It wraps after
// 2^32 ms, about 49.7 days; unsigned subtraction still gives the right span across one wrap.
uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace korvalen::platform
