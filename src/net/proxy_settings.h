#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvalen::net {

enum class ProxyAuth { kClientDefault, kNtlm, kDigest, kBasic };

// The HTTP proxy every server exchange goes through, as the settings file describes it.
struct ProxySettings {
  static constexpr int kDefaultPort = 3128;

  bool enabled = false;
  std::string host;
  int port = kDefaultPort;
  std::string user;
  std::string password;
  ProxyAuth auth = ProxyAuth::kClientDefault;
};

// Reads one setting; empty when it is not set.
using SettingReader = std::function<std::string(std::string_view key)>;

// The proxy of the settings: none when "ProxyHost" is empty (then no other key is read); "ProxyPort" when it
// is an integer from 1 to 65535, else 3128; "ProxyAuth" "NTLM", "DIGEST" or "BASIC" in exactly these
// capitals. Throws std::invalid_argument for a "ProxyPort" that is not an integer, and whatever the reader
// throws for a settings file that cannot be read.
ProxySettings ReadProxySettings(const SettingReader& read);

// The proxy an exchange uses. A settings file that cannot be read stops no exchange: most need no proxy, so
// it goes direct and `settings_problem` keeps the file's error for the report of a connection that fails.
struct ProxyChoice {
  ProxySettings proxy;
  std::string settings_problem;  // empty when the settings were read
};

// The attempt log of an exchange that could not connect, followed by a paragraph that tells why no proxy
// was used when the settings file could not be read.
std::string WithSettingsProblem(std::string attempt_log, const ProxyChoice& choice);

// The proxy as an "http://host:port" URL, so that nothing in the host text can choose another kind of proxy
// or another port. Throws std::invalid_argument for a host that is not a host name or address.
std::string ProxyUrl(const ProxySettings& proxy);

// A decimal integer with an optional sign that fits 32 bits; throws std::invalid_argument otherwise.
int ParseInteger(std::string_view text);

}  // namespace korvalen::net
