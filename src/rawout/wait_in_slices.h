#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "rawout/device_channel.h"

namespace korvalen::rawout {

// Waits with `wait_once(slice)` (true once the wait is over) for at most `limit`, in slices of kWaitSlice
// that `waiting` hears of, with the bytes `done` so far; without `waiting`, in one go. False when the time
// ran out first.
template <typename WaitOnce>
bool WaitInSlices(std::chrono::milliseconds limit, const WaitReport& waiting, std::size_t done,
                  WaitOnce wait_once) {
  using std::chrono::milliseconds;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const milliseconds left =
        std::max(milliseconds(0),
                 std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
    const milliseconds slice = waiting ? std::min(left, kWaitSlice) : left;
    if (wait_once(slice)) return true;
    if (slice == left) return false;
    waiting(done);
  }
}

}  // namespace korvalen::rawout
