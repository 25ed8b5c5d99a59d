#pragma once

#include <chrono>
#include <string_view>

#include "rawout/device_channel.h"

namespace korvalen::rawout {

// Writes all of `data` to `fd`, continuing after partial writes. Returns the failure, code 0 when everything
// was written (EIO for a write that took no bytes, ETIMEDOUT with `stalled_after` for a stall).
// `send_flags` >= 0 makes it use send() with those flags (sockets); -1 uses write().
// `waiting` hears of every slice of waiting and every write.
SystemError WriteAll(int fd, std::string_view data, int send_flags = -1,
                     std::chrono::milliseconds stall_limit = kWriteStallLimit,
                     const WaitReport& waiting = {});

// Waits until `fd` is ready for `events` or `limit` has passed, telling `waiting` of every slice; returns
// poll()'s result (0 when the time is up, -1 with errno set).
int PollInSlices(int fd, short events, std::chrono::milliseconds limit, const WaitReport& waiting,
                 std::size_t written = 0);

}  // namespace korvalen::rawout
