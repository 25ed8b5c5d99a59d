#include "support/read_to_end.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvalen::test {

std::string ReadToEnd(int fd, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop) {
  using std::chrono::milliseconds;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || (stop != nullptr && stop->load())) return bytes;
    // Short rounds, so that `stop` is seen soon; the data itself is taken as soon as it is there.
    const auto round = std::min(milliseconds(100), std::chrono::duration_cast<milliseconds>(deadline - now));
    pollfd ready{fd, POLLIN, 0};
    const int events = ::poll(&ready, 1, static_cast<int>(round.count()) + 1);
    if (events < 0 && errno != EINTR) return bytes;
    if (events <= 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      return bytes;
    }
  }
}

}  // namespace korvalen::test
