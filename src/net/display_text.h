#pragma once

#include <string>
#include <string_view>

namespace korvalen::net {

// Text that came from a server or a web page, made fit to show: valid UTF-8 stays, and every byte that is
// not valid UTF-8 or is a control character other than TAB, CR and LF becomes U+FFFD. Nothing a server sends
// can then cut a report short (NUL) or steer the terminal that shows it (ESC).
std::string DisplayText(std::string_view text);

}  // namespace korvalen::net
