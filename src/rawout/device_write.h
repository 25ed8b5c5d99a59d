#pragma once

#include <chrono>
#include <string_view>

namespace korvalen::rawout {

// How long a device, socket or port may take no bytes at all before the copy is given up, so that a printer
// that stopped reading can never hang the program.
inline constexpr std::chrono::seconds kWriteStallLimit{300};

// Writes all of `data` to `fd`, continuing after partial writes. Returns 0 when everything was written, else
// the error number (EIO for a write that took no bytes, ETIMEDOUT for a stall). `send_flags` >= 0 makes it
// use send() with those flags (sockets); -1 uses write().
int WriteAll(int fd, std::string_view data, int send_flags = -1,
             std::chrono::milliseconds stall_limit = kWriteStallLimit);

}  // namespace korvalen::rawout
