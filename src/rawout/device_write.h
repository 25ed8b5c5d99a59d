#pragma once

#include <chrono>
#include <string_view>

#include "rawout/device_channel.h"

namespace korvalen::rawout {

// Writes all of `data` to `fd`, continuing after partial writes. Returns 0 when everything was written, else
// the error number (EIO for a write that took no bytes, ETIMEDOUT for a stall). `send_flags` >= 0 makes it
// use send() with those flags (sockets); -1 uses write().
int WriteAll(int fd, std::string_view data, int send_flags = -1,
             std::chrono::milliseconds stall_limit = kWriteStallLimit);

}  // namespace korvalen::rawout
