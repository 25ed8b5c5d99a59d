/*
 * Loops over read and write until the full size is moved, since either call may handle fewer bytes
 * than asked.
 */
#include "platform/linux/linux_unique_fd.h"

#include <cerrno>

namespace korvalen::platform {

bool ReadFull(int fd, void* buffer, size_t size) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file; bytes read before it stay in the buffer, but their count is not
    // reported.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFull(int fd, const void* buffer, size_t size) {
  auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace korvalen::platform
