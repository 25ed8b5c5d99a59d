/*
 * Reports the client version to a server with a GET request and shows the user only failures. Ping
 * and SendInstalledVersion both run SendVersion and differ in nothing but the labels of the
 * attempt log. SendVersion sets the proxy on the client before the fallback sequence starts.
 */
#include "net/version_report.h"

#include <exception>

#include "app/client_version.h"
#include "net/body_sink.h"
#include "net/proxy_settings.h"
#include "net/server_failure.h"

namespace korvalen::net {

void SendVersion(platform::UserInterface& ui, const std::string& url, const AttemptLabels& labels,
                 const ClientOptions& options) {
  TextSink body;  // the answer is not used; only a report shows what was kept of it
  const std::unique_ptr<ServerClient> client = PrepareServerClient(url, body, options);
  try {
    const ProxyChoice proxy = ChooseProxy();
    client->UseProxy(proxy.proxy);
    // The parameter is joined with "&", so the URL must already carry a query. Reports name the
    // URL without this addition.
    const Request request = Request::Get(url + "&zeltVer=" + app::ClientVersion());
    const FallbackResult result = RequestWithFallback(*client, request, labels);
    // With -1 no attempt completed, so the log is the explanation. A completed answer such as 404
    // is reported without a log, and 200 to 299 shows nothing.
    if (result.status == -1)
      ShowServerFailure(ui, kVersionReportFailurePrefix, url, result.status,
                        WithSettingsProblem(result.attempt_log, proxy), *client);
    else if (result.status < 200 || result.status > 299)
      ShowServerFailure(ui, kVersionReportFailurePrefix, url, result.status, std::nullopt, *client);
  } catch (const std::exception& error) {
    // Reached by what is thrown outside the attempts, such as a failing proxy choice.
    ui.ShowErrorBox(ConnectionFailureText(url, error.what()));
  }
}

void Ping(platform::UserInterface& ui, const std::string& url, const ClientOptions& options) {
  SendVersion(ui, url, AttemptLabels{}, options);
}

void SendInstalledVersion(platform::UserInterface& ui, const std::string& url, const ClientOptions& options) {
  SendVersion(ui, url, kVersionReportLabels, options);
}

}  // namespace korvalen::net
