#pragma once

#include "net/proxy_settings.h"
#include "net/server_client.h"

namespace korvalen::commands {

// The proxy of this user's settings file. A settings file that cannot be read gives no proxy and the
// file's error (most exchanges need no proxy); a "ProxyPort" that is not a number throws
// std::invalid_argument, which fails the exchange.
net::ProxyChoice ChooseProxy();

// The options of every server exchange of the program: the build's client version and the proxy of the
// settings, read when each exchange starts.
net::ClientOptions ProgramClientOptions();

}  // namespace korvalen::commands
