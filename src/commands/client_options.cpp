/*
 * Supplies the options shared by server exchanges and stores the proxy lookup in them as a
 * function, not as its result.
 */
#include "commands/client_options.h"

#include <string>

#include "settings/client_version.h"
#include "settings/settings_file.h"

namespace korvalen::commands {

net::ProxyChoice ChooseProxy() {
  try {
    return {net::ReadProxySettings([](std::string_view key) { return settings::ConfigValue(key, ""); }), {}};
  } catch (const settings::SettingsError& error) {
    // The empty ProxySettings stands for no proxy, and the message travels beside it for a later
    // failure report.
    return {net::ProxySettings{}, error.what()};
  }
}

net::ClientOptions ProgramClientOptions() {
  net::ClientOptions options;
  options.client_version = std::string(settings::kClientVersion);
  options.proxy = ChooseProxy;
  return options;
}

}  // namespace korvalen::commands
