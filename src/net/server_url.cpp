/*
 * Answers what the request set-up asks about a URL: its scheme, its host, its form on the wire and
 * whether the first attempt offers a TLS range. SchemeAsWritten is the base of both ParseServerUrl
 * and WireUrl, while the host comes from ParseUrlParts.
 */
#include "net/server_url.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "net/ip_address.h"
#include "net/url_parts.h"

namespace korvalen::net {
namespace {

// The cast matters: a negative char passed to isalnum is undefined behaviour.
bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string SchemeAsWritten(std::string_view url) {
  const size_t end = url.find("://");
  if (end == std::string_view::npos || end == 0) return {};
  std::string_view scheme = url.substr(0, end);
  if (std::isalpha(static_cast<unsigned char>(scheme.front())) == 0 ||
      !std::all_of(scheme.begin(), scheme.end(), IsSchemeChar))
    return {};
  return std::string(scheme);
}

ServerUrl ParseServerUrl(std::string_view url) {
  ServerUrl parsed;
  parsed.scheme_as_written = SchemeAsWritten(url);
  if (parsed.scheme_as_written.empty()) parsed.scheme_as_written = "http";
  parsed.scheme = parsed.scheme_as_written;
  std::transform(parsed.scheme.begin(), parsed.scheme.end(), parsed.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  if (const std::optional<UrlParts> parts = ParseUrlParts(url)) parsed.host = parts->host;
  return parsed;
}

std::string WireUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The host stays as written: a non-ASCII host name is turned into its ASCII form by the resolver side.
  const std::string scheme = SchemeAsWritten(url);
  const size_t authority = scheme.empty() ? 0 : scheme.size() + 3;
  const size_t path = std::min(url.find_first_of("/?#", authority), url.size());
  std::string wire(url.substr(0, path));
  for (char ch : url.substr(path)) {
    const auto c = static_cast<unsigned char>(ch);
    // "%" is not escaped, so existing escapes stay intact and a second pass changes nothing.
    if (c == ' ' || c >= 0x80) {
      wire.push_back('%');
      wire.push_back(kHex[c >> 4]);
      wire.push_back(kHex[c & 0x0F]);
    } else {
      wire.push_back(ch);
    }
  }
  return wire;
}

bool OffersTlsRangeFirst(const ServerUrl& url) {
  // Case counts here: "Https" starts with the library's defaults.
  return (url.scheme_as_written == "https" || url.scheme_as_written == "HTTPS") && !url.host.empty() &&
         !IsIPAddress(url.host);
}

}  // namespace korvalen::net
