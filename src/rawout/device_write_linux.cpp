/*
 * Writes a block of data to a descriptor, waiting with poll before each attempt. The stall limit
 * starts anew with every attempt, so a slow device may take far longer in total as long as it
 * keeps accepting bytes.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "rawout/device_write.h"

namespace korvalen::rawout {

int PollInSlices(int fd, short events, std::chrono::milliseconds limit, const WaitReport& waiting,
                 std::size_t written) {
  using std::chrono::milliseconds;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const milliseconds left =
        std::max(milliseconds(0),
                 std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
    const milliseconds slice = waiting ? std::min(left, kWaitSlice) : left;
    pollfd ready = {fd, events, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(slice.count()));
    if (polled > 0 || (polled < 0 && errno != EINTR)) return polled;
    // The slice covered all the time left, so the limit has run out. With a limit of 250 ms and a
    // callback, the waits are about 100, 100 and 50 ms, and the last one ends here.
    if (polled == 0 && slice == left) return 0;
    if (polled == 0 && waiting) waiting(written);
  }
}

int WriteAll(int fd, std::string_view data, int send_flags, std::chrono::milliseconds stall_limit,
             const WaitReport& waiting) {
  std::size_t written = 0;
  while (!data.empty()) {
    const int polled = PollInSlices(fd, POLLOUT, stall_limit, waiting, written);
    if (polled < 0) return errno;
    if (polled == 0) return ETIMEDOUT;
    ssize_t n = send_flags >= 0 ? ::send(fd, data.data(), data.size(), send_flags)
                                : ::write(fd, data.data(), data.size());
    // Nothing was taken and nothing is lost: the loop polls again and offers the same bytes.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a write that takes nothing would spin for ever
    data.remove_prefix(static_cast<size_t>(n));
    written += static_cast<std::size_t>(n);
    if (waiting) waiting(written);
  }
  return 0;
}

}  // namespace korvalen::rawout
