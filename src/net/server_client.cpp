/*
 * Runs the single attempts of an exchange on one transport, which writes into the body sink and
 * header store that this client refers to or owns. The constructor parses the URL only to choose
 * the first attempt's versions; Perform builds the URL to send anew from the request each time.
 */
#include "net/server_client.h"

#include <string>

#include "net/user_agent.h"
#include "platform/os_version.h"

namespace korvalen::net {

ServerClient::ServerClient(std::string_view url, BodySink& body, const ClientOptions& options)
    : url_(ParseServerUrl(WireUrl(url))), body_(body) {
  TransportSetup setup;
  setup.socket_timeout = options.socket_timeout;
  setup.user_agent = UserAgent(options.client_version, platform::OsVersionText());
  setup.progress = options.progress;
  transport_ = NewHttpTransport(setup, body_, headers_);
}

void ServerClient::UseProxy(const ProxySettings& proxy) {
  transport_->UseProxy(proxy);
}

TlsVersions ServerClient::FirstAttemptVersions() const {
  return OffersTlsRangeFirst(url_) ? TlsVersions::kTls10To13 : TlsVersions::kLibraryDefault;
}

int ServerClient::Perform(const Request& request, TlsVersions versions) {
  // Cleared before anything can throw, so that a failed attempt does not show the headers of the
  // one before it.
  headers_.Clear();
  const std::string url = WireUrl(request.make_url());
  if (url.find('\0') != std::string::npos) throw RequestError("The URL contains a NUL character");
  // Over plain http the versions play no part, so an SSL 3.0 or 2.0 attempt still goes out there;
  // for https it ends here without a connection.
  if (!IsOffered(versions) && ParseServerUrl(url).scheme == "https")
    throw RequestError(std::string(VersionName(versions)) +
                       " is not offered by the TLS library of this system");
  const int status = transport_->Perform(url, request, versions);
  // Callers use -1 for "no response", so a status outside 1 to 999 is raised instead of returned.
  if (status <= 0 || status > 999) throw RequestError("The server answered without an HTTP status");
  return status;
}

std::unique_ptr<ServerClient> PrepareServerClient(std::string_view url, BodySink& body,
                                                  const ClientOptions& options) {
  return std::make_unique<ServerClient>(url, body, options);
}

}  // namespace korvalen::net
