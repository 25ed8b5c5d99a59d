/*
 * Sends the client version to a server in a GET and reports a failed exchange to the user. Ping
 * and SendInstalledVersion differ only in the attempt labels they pass to SendVersion, which
 * prepares the client, sets the proxy and then runs the request with its fallbacks.
 */
#include "commands/version_report.h"

#include <exception>

#include "commands/client_options.h"
#include "net/body_sink.h"
#include "net/proxy_settings.h"
#include "net/server_failure.h"
#include "settings/client_version.h"

namespace korvalen::commands {

void SendVersion(platform::UserInterface& ui, const std::string& url, const net::AttemptLabels& labels,
                 const net::ClientOptions& options) {
  net::TextSink body;  // the answer is not used; only a report shows what was kept of it
  // Preparation stands before the try, so an error thrown here goes to the caller and not into the
  // error box. The body is declared first and therefore outlives the client.
  const std::unique_ptr<net::ServerClient> client = net::PrepareServerClient(url, body, options);
  try {
    const net::ProxyChoice proxy = options.Proxy();
    client->UseProxy(proxy.proxy);
    const net::Request request = net::Request::Get(url + "&zeltVer=" + std::string(settings::kClientVersion));
    const net::FallbackResult result = net::RequestWithFallback(*client, request, labels);
    // A status of -1 is reported with the attempt log and any settings problem; another status
    // outside 200 to 299, such as 404, is reported without a log.
    if (result.status == -1)
      ui.ShowErrorReport(net::ServerFailureReport(kVersionReportFailurePrefix, url, result.status,
                                                  net::WithSettingsProblem(result.attempt_log, proxy),
                                                  *client));
    else if (result.status < 200 || result.status > 299)
      ui.ShowErrorReport(
          net::ServerFailureReport(kVersionReportFailurePrefix, url, result.status, std::nullopt, *client));
  } catch (const std::exception& error) {
    ui.ShowErrorBox(net::ConnectionFailureText(url, error.what()));
  }
}

void Ping(platform::UserInterface& ui, const std::string& url, const net::ClientOptions& options) {
  SendVersion(ui, url, net::AttemptLabels{}, options);
}

void SendInstalledVersion(platform::UserInterface& ui, const std::string& url,
                          const net::ClientOptions& options) {
  SendVersion(ui, url, net::kVersionReportLabels, options);
}

}  // namespace korvalen::commands
