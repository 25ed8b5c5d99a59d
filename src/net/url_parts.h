#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvalen::net {

// The host and port of a URL as the HTTP client of the build reads them, or nothing when it refuses the URL.
// A URL without a scheme is read as an "http" URL, and any scheme is accepted here (the transport refuses
// what it does not speak).
struct UrlParts {
  std::string host;
  std::string port;  // empty when the URL names none
};
std::optional<UrlParts> ParseUrlParts(std::string_view url);

}  // namespace korvalen::net
