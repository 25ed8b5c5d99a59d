// URLs read with WinHttpCrackUrl, which knows only its own schemes and mistakes IPv6 literals: the scheme
// and the host's brackets and port are taken apart here, the rest is left to it.
#include <windows.h>
#include <winhttp.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "net/server_url.h"
#include "net/url_parts.h"
#include "net/winhttp/winhttp_url.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::net {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool HasControlOrBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

bool IsValidHost(std::string_view host) {
  return !host.empty() && host.find_first_of("\"<>\\^`{|}") == std::string_view::npos;
}

std::optional<unsigned short> ParsePort(std::string_view digits) {
  unsigned int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 65535) return std::nullopt;
  return static_cast<unsigned short>(value);
}

// The host and what follows it in the authority ("" or ":port"), without user information.
std::pair<std::string_view, std::string_view> SplitAuthority(std::string_view rest) {
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  size_t host_end = authority.find(':');
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    host_end = close == std::string_view::npos ? authority.size() : close + 1;
  }
  host_end = std::min(host_end, authority.size());
  return {authority.substr(0, host_end), authority.substr(host_end)};
}

// "[...]" around an IPv6 address: anything else in brackets ("[proxy:9999]") is a host name that smuggles
// in a port, which WinHttpCrackUrl would let through.
bool IsIpv6Literal(std::string_view host) {
  if (host.size() < 3 || host.back() != ']') return false;
  const std::string address(host.substr(1, host.size() - 2));
  IN6_ADDR parsed{};
  return ::inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

struct Cracked {
  std::string host;
  unsigned short port = 0;
  std::string target;
};

std::optional<Cracked> Crack(const std::string& http_url) {
  const std::wstring wide = platform::Widen(http_url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
  Cracked cracked;
  cracked.host = platform::Narrow(std::wstring_view(parts.lpszHostName, parts.dwHostNameLength));
  cracked.port = parts.nPort;
  cracked.target = platform::Narrow(std::wstring_view(parts.lpszUrlPath, parts.dwUrlPathLength)) +
                   platform::Narrow(std::wstring_view(parts.lpszExtraInfo, parts.dwExtraInfoLength));
  return cracked;
}

}  // namespace

std::optional<WinHttpUrl> CrackUrl(std::string_view url) {
  if (HasControlOrBlank(url)) return std::nullopt;
  WinHttpUrl split;
  split.scheme_as_written = SchemeAsWritten(url);
  const std::string_view rest =
      split.scheme_as_written.empty() ? url : url.substr(split.scheme_as_written.size() + 3);
  if (split.scheme_as_written.empty()) split.scheme_as_written = "http";
  split.scheme = Lower(split.scheme_as_written);

  // WinHttpCrackUrl refuses schemes it does not speak; it reads the rest the same under "http".
  const std::optional<Cracked> cracked = Crack("http://" + std::string(rest));
  const auto [host, after_host] = SplitAuthority(rest);
  if (!cracked || !IsValidHost(host) || (after_host.size() > 0 && !after_host.starts_with(':')))
    return std::nullopt;
  split.host = host.starts_with('[') ? std::string(host) : cracked->host;
  if (!IsValidHost(split.host) || (host.starts_with('[') && !IsIpv6Literal(host))) return std::nullopt;

  split.port_number = split.scheme == "https" ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (after_host.size() > 1) {  // an empty port (":") names none
    const std::optional<unsigned short> port = ParsePort(after_host.substr(1));
    if (!port) return std::nullopt;
    split.port = std::to_string(*port);
    split.port_number = *port;
  }
  split.target = cracked->target.substr(0, cracked->target.find('#'));
  if (split.target.empty() || split.target.front() != '/') split.target.insert(0, "/");
  return split;
}

std::optional<UrlParts> ParseUrlParts(std::string_view url) {
  std::optional<WinHttpUrl> split = CrackUrl(url);
  if (!split) return std::nullopt;
  return UrlParts{std::move(split->host), std::move(split->port)};
}

}  // namespace korvalen::net
