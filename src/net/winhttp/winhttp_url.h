#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvalen::net {

// A URL split the way WinHTTP takes it: server, port and request target apart.
struct WinHttpUrl {
  std::string scheme;  // lower case; "http" when the URL names none
  std::string scheme_as_written;
  std::string host;                // an IPv6 address keeps its brackets
  std::string port;                // as the URL names it; empty when it names none
  unsigned short port_number = 0;  // the named port, else the default one of the scheme (80 for unknown ones)
  std::string target;              // path and query, without the fragment; "/" at least
};

// Splits a URL with WinHttpCrackUrl; any scheme is accepted, a URL without one is read as "http". Nothing
// when the URL cannot be read: control characters or blanks, no host, a port above 65535.
std::optional<WinHttpUrl> CrackUrl(std::string_view url);

}  // namespace korvalen::net
