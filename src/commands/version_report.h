#pragma once

#include <string>
#include <string_view>

#include "commands/client_options.h"
#include "net/request_with_fallback.h"
#include "net/server_client.h"
#include "platform/user_interface.h"

namespace korvalen::commands {

inline constexpr std::string_view kVersionReportFailurePrefix =
    "Korvalen Error: Failed to send ZELT Version to the URL ";

// The ping: one GET of url + "&zeltVer=" + the client version, so that the web page learns that the client
// is installed. A 2xx answer shows nothing; any other outcome shows the failure report, and a failure
// outside the attempts (a "ProxyPort" that is not a number) an error box.
void Ping(platform::UserInterface& ui, const std::string& url,
          const net::ClientOptions& options = ProgramClientOptions());

// The version report: the same exchange, with the version report's own TLS 1.3 label in the attempt log.
void SendInstalledVersion(platform::UserInterface& ui, const std::string& url,
                          const net::ClientOptions& options = ProgramClientOptions());

// The exchange behind both.
void SendVersion(platform::UserInterface& ui, const std::string& url, const net::AttemptLabels& labels,
                 const net::ClientOptions& options);

}  // namespace korvalen::commands
