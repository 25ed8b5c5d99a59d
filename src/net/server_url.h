#pragma once

#include <string>
#include <string_view>

namespace korvalen::net {

// What the request set-up needs to know about a server URL before the first attempt.
struct ServerUrl {
  std::string scheme_as_written;  // the scheme exactly as the URL spells it; "http" when it names none
  std::string scheme;             // lower case
  std::string host;               // as the URL parser gives it; empty when the URL cannot be parsed
};

// Splits a server URL; a URL without a scheme is an "http" URL. Never throws: a URL that cannot be parsed
// gets an empty host and fails later, in its attempts, with the parser's own message.
ServerUrl ParseServerUrl(std::string_view url);

// The scheme as the URL spells it, when it names one: letters and friends followed by "://" ("host:8080/path"
// has none); empty otherwise.
std::string SchemeAsWritten(std::string_view url);

// The first attempt offers TLS 1.0 to 1.3 only to a host name (not an IPv4 address) behind a scheme written
// exactly "https" or "HTTPS"; every other URL starts with the TLS library's defaults.
bool OffersTlsRangeFirst(const ServerUrl& url);

// The URL as it goes on the wire: blanks and bytes above 0x7F after the host percent-encoded, as browsers
// send them (a decoded command word may carry them). Everything else is left to the URL parser, which refuses
// control characters.
std::string WireUrl(std::string_view url);

}  // namespace korvalen::net
