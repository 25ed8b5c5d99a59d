#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/body_sink.h"
#include "net/http_transport.h"
#include "net/proxy_settings.h"
#include "net/request.h"
#include "net/request_error.h"
#include "net/response_headers.h"
#include "net/server_url.h"
#include "net/tls_versions.h"

namespace korvalen::net {

// What the command layer gives every exchange: the client it speaks as and the proxy of the settings.
struct ClientOptions {
  // How long connecting (TLS handshake included) may take, and how long a transfer may stall, before the
  // attempt fails. The program always uses the default; only tests pass a shorter one, to end a server that
  // never answers without waiting ten minutes per attempt.
  std::chrono::seconds socket_timeout{600};
  // The client version that the user agent names.
  std::string client_version = "0.0.0.0";
  // The proxy, asked for when an exchange starts; none when empty. What it throws fails the exchange
  // outside its attempts.
  std::function<ProxyChoice()> proxy;
  // Told how many bytes of the answer's body have arrived, of how many (0 while unknown); answering false
  // stops the transfer, which then ends with platform::ECancelled.
  std::function<bool(std::uint64_t received, std::uint64_t total)> progress;

  ProxyChoice Proxy() const { return proxy ? proxy() : ProxyChoice{}; }
};

// The HTTP client of one exchange, on the HTTP transport of the build (see HttpTransport): only http and
// https are spoken, redirects are answers (never followed), certificates are checked against the system trust
// store, including their validity period and the host name.
class ServerClient {
 public:
  ServerClient(std::string_view url, BodySink& body, const ClientOptions& options);
  ServerClient(const ServerClient&) = delete;
  ServerClient& operator=(const ServerClient&) = delete;

  // Sends every later request through this HTTP proxy; a disabled proxy means a direct connection (the
  // proxy environment variables are never consulted: the settings file decides).
  void UseProxy(const ProxySettings& proxy);

  // The versions of the first attempt: TLS 1.0 to 1.3 or the library's defaults (see OffersTlsRangeFirst).
  TlsVersions FirstAttemptVersions() const;

  // One attempt with exactly these versions allowed. Returns the HTTP status of the response, whatever it
  // is; throws RequestError when no response was obtained (TransferRefused when this client ended the
  // transfer), and what the request throws while making its URL.
  int Perform(const Request& request, TlsVersions versions);

  // The received data of the last attempt: header and cookie lines, and the body (kept across attempts).
  const ResponseHeaders& Headers() const { return headers_; }
  const BodySink& Body() const { return body_; }

 private:
  ServerUrl url_;
  BodySink& body_;
  ResponseHeaders headers_;
  std::unique_ptr<HttpTransport> transport_;
};

// Creates and configures the client of one exchange with `url` and its body sink.
std::unique_ptr<ServerClient> PrepareServerClient(std::string_view url, BodySink& body,
                                                  const ClientOptions& options = {});

}  // namespace korvalen::net
