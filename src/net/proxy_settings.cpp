/*
 * Reads the proxy settings through a caller-supplied reader and turns them into a URL. An empty
 * host ends the reading early with a disabled proxy, while ProxyUrl rejects an empty host, so
 * callers need to look at the settings before asking for the URL.
 */
#include "net/proxy_settings.h"

#include <charconv>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "net/url_parts.h"

namespace korvalen::net {

int ParseInteger(std::string_view text) {
  // from_chars takes a "-" but no "+": a "+" is dropped first, and then only digits may follow it.
  std::string_view number = text;
  const bool plus = !number.empty() && number.front() == '+';
  if (plus) number.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Without this test "+-5" would be read as -5 once the plus is gone.
  const bool sign_after_plus = plus && !number.empty() && (number.front() == '-' || number.front() == '+');
  // The end check rejects trailing text such as "80x", and the error check catches values beyond
  // 32 bits such as 2147483648.
  if (number.empty() || sign_after_plus || error != std::errc() || end != number.data() + number.size())
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

ProxySettings ReadProxySettings(const SettingReader& read) {
  ProxySettings proxy;
  proxy.host = read("ProxyHost");
  if (proxy.host.empty()) return proxy;
  proxy.enabled = true;

  if (const std::string port = read("ProxyPort"); !port.empty()) {
    const int value = ParseInteger(port);
    // A port of 70000 keeps the default 3128, whereas "abc" has already thrown in ParseInteger.
    if (value >= 1 && value <= 65535) proxy.port = value;
  }
  proxy.user = read("ProxyUser");
  proxy.password = read("ProxyPass");

  const std::string auth = read("ProxyAuth");
  // Any other spelling, "ntlm" included, leaves the client default.
  if (auth == "NTLM")
    proxy.auth = ProxyAuth::kNtlm;
  else if (auth == "DIGEST")
    proxy.auth = ProxyAuth::kDigest;
  else if (auth == "BASIC")
    proxy.auth = ProxyAuth::kBasic;
  return proxy;
}

std::string ProxyUrl(const ProxySettings& proxy) {
  if (proxy.host.empty()) throw std::invalid_argument("The proxy host is empty");
  // A bare IPv6 address needs brackets to keep its colons apart from the port: "::1" becomes
  // "[::1]". One already in brackets stays as it is.
  const bool ipv6 = proxy.host.find(':') != std::string::npos && proxy.host.front() != '[';
  const std::string host = ipv6 ? "[" + proxy.host + "]" : proxy.host;
  const std::string text = "http://" + host + ":" + std::to_string(proxy.port);

  // Parsed back to make sure the host text did not smuggle in a path, credentials or another port.
  const std::optional<UrlParts> parsed = ParseUrlParts(text);
  const bool valid = host.find_first_of("/?#@\\ ") == std::string::npos && parsed &&
                     parsed->port == std::to_string(proxy.port);
  if (!valid) throw std::invalid_argument("The proxy host '" + proxy.host + "' is not a valid host name");
  return text;
}

std::string WithSettingsProblem(std::string attempt_log, const ProxyChoice& choice) {
  // Logged attempts end with a line break, so the one added here leaves a blank line before the
  // paragraph.
  if (!choice.settings_problem.empty()) attempt_log += "\r\nNo proxy was used. " + choice.settings_problem;
  return attempt_log;
}

}  // namespace korvalen::net
