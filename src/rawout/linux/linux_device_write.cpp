/*
 * Pushes a buffer into a file descriptor by alternating a bounded wait for readiness with one
 * write. WriteAll drives the loop, and PollInSlices does the waiting through WaitInSlices, so
 * progress is reported while the device is busy.
 */
#include "rawout/linux/linux_device_write.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rawout/wait_in_slices.h"

namespace korvalen::rawout {
namespace {

SystemError ErrorOf(int code) {
  return {code, std::strerror(code)};
}

}  // namespace

int PollInSlices(int fd, short events, std::chrono::milliseconds limit, const WaitReport& waiting,
                 std::size_t written) {
  int polled = 0;
  const bool over = WaitInSlices(limit, waiting, written, [&](std::chrono::milliseconds slice) {
    pollfd ready = {fd, events, 0};
    // A signal restarts the same slice in full, so interruptions can stretch the wait slightly.
    do {
      polled = ::poll(&ready, 1, static_cast<int>(slice.count()));
    } while (polled < 0 && errno == EINTR);
    // A poll error ends the wait as readiness does, so -1 reaches the caller with errno still set.
    return polled != 0;
  });
  return over ? polled : 0;
}

SystemError WriteAll(int fd, std::string_view data, int send_flags, std::chrono::milliseconds stall_limit,
                     const WaitReport& waiting) {
  std::size_t written = 0;
  while (!data.empty()) {
    // The limit starts afresh on each pass: a slow device may take far longer in total, as long as
    // it keeps accepting bytes.
    const int polled = PollInSlices(fd, POLLOUT, stall_limit, waiting, written);
    if (polled < 0) return ErrorOf(errno);
    if (polled == 0) return {ETIMEDOUT, std::strerror(ETIMEDOUT), written};
    ssize_t n = send_flags >= 0 ? ::send(fd, data.data(), data.size(), send_flags)
                                : ::write(fd, data.data(), data.size());
    // Readiness can be gone by the time of the write; nothing was taken, so the loop polls again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return ErrorOf(errno);
    if (n == 0) return ErrorOf(EIO);  // a write that takes nothing would spin for ever
    data.remove_prefix(static_cast<size_t>(n));
    written += static_cast<std::size_t>(n);
    if (waiting) waiting(written);
  }
  return {};
}

}  // namespace korvalen::rawout
