#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "rawout/device_write.h"

namespace korvalen::rawout {

int WriteAll(int fd, std::string_view data, int send_flags, std::chrono::milliseconds stall_limit) {
  while (!data.empty()) {
    pollfd ready = {fd, POLLOUT, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(stall_limit.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return errno;
    if (polled == 0) return ETIMEDOUT;
    ssize_t n = send_flags >= 0 ? ::send(fd, data.data(), data.size(), send_flags)
                                : ::write(fd, data.data(), data.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a write that takes nothing would spin for ever
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace korvalen::rawout
