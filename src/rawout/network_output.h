#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/user_interface.h"
#include "rawout/device_channel.h"

namespace korvalen::rawout {

inline constexpr std::chrono::seconds kConnectTimeout{60};

// Sends raw content to a network printer over plain TCP, a new connection per copy. A failed copy shows its
// error box and the next copy is still tried. Returns true when every copy was delivered. A printer that
// takes no bytes for `stall_limit` has its copy given up.
bool PrintToNetworkPrinter(platform::UserInterface& ui, const std::string& host, int port,
                           std::string_view content,
                           std::chrono::milliseconds connect_timeout = kConnectTimeout,
                           std::chrono::milliseconds stall_limit = kWriteStallLimit);

}  // namespace korvalen::rawout
