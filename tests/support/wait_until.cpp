#include "support/wait_until.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace korvalen::test {

void WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::string& what, const std::function<std::string()>& details) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // Often enough that a test hardly waits longer than it must, seldom enough that a condition which runs a
  // tool (lpstat, a file listing) does not take a core.
  constexpr milliseconds kRound(20);
  const auto start = Clock::now();
  const auto deadline = start + timeout;
  for (;;) {
    if (condition()) return;
    const auto now = Clock::now();
    if (now >= deadline) {
      const auto waited = std::chrono::duration_cast<milliseconds>(now - start).count();
      std::string message = "waited " + std::to_string(waited) + " ms for " + what;
      if (details) message += "\n" + details();
      throw std::runtime_error(message);
    }
    std::this_thread::sleep_for(std::min(kRound, std::chrono::duration_cast<milliseconds>(deadline - now)));
  }
}

}  // namespace korvalen::test
