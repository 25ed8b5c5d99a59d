#include "commands/printer_reports.h"

#include <exception>
#include <functional>
#include <memory>

#include "commands/printer_list_parameter.h"
#include "commands/printers_info.h"
#include "common/base64.h"
#include "net/body_sink.h"
#include "net/proxy_settings.h"
#include "net/request_with_fallback.h"
#include "net/server_failure.h"

namespace korvalen::commands {
namespace {

// Both reports are judged alike; the report names the URL the web page gave, without what was appended.
void ShowOutcome(platform::UserInterface& ui, const std::string& url, const net::FallbackResult& result,
                 const net::ProxyChoice& proxy, const net::ServerClient& client) {
  if (result.status == -1)
    ui.ShowErrorReport(net::ServerFailureReport(kPrinterReportFailurePrefix, url, result.status,
                                                net::WithSettingsProblem(result.attempt_log, proxy), client));
  else if (result.status < 200 || result.status > 299)
    ui.ShowErrorReport(
        net::ServerFailureReport(kPrinterReportFailurePrefix, url, result.status, std::nullopt, client));
}

// `make_request` runs once the client is prepared and outside the failure handling of the exchange.
void Exchange(platform::UserInterface& ui, const std::string& url,
              const std::function<net::Request()>& make_request, const net::ClientOptions& options) {
  net::TextSink body;  // the answer is not used; only a report shows what was kept of it
  const std::unique_ptr<net::ServerClient> client = net::PrepareServerClient(url, body, options);
  const net::Request request = make_request();
  try {
    const net::ProxyChoice proxy = options.Proxy();
    client->UseProxy(proxy.proxy);
    ShowOutcome(ui, url, net::RequestWithFallback(*client, request), proxy, *client);
  } catch (const std::exception& error) {
    ui.ShowErrorBox(net::ConnectionFailureText(url, error.what()));
  }
}

}  // namespace

void SendInstalledPrinters(platform::UserInterface& ui, printer::TPrinter& printer, const std::string& url,
                           const net::ClientOptions& options) {
  // Read at each attempt, so that a list the spooler could not give at first counts as a failed attempt.
  Exchange(
      ui, url,
      [&] {
        return net::Request::Get(
            [&printer, &url] { return url + "&printers=" + PrinterListParameter(printer); });
      },
      options);
}

void SendInstalledPrintersInfo(platform::UserInterface& ui, printer::TPrinter& printer,
                               const std::string& url, const net::ClientOptions& options) {
  Exchange(
      ui, url,
      [&] {
        // Collected once: every attempt sends the same description.
        const std::string content = Base64Encode(CollectPrintersInfo(printer));
        return net::Request::PostForm(url + "&printersInfo", {{"printersInfoContent", content}});
      },
      options);
}

}  // namespace korvalen::commands
