#pragma once

#include <string>
#include <string_view>

namespace korvalen::security {

// `what` followed by the library's reason for the most recent failure of this thread (": " + reason), or
// `what` alone when the library recorded none. Empties the thread's error queue either way, so an old
// failure never shows up in a later message.
std::string WithOpenSslReason(std::string_view what);

}  // namespace korvalen::security
