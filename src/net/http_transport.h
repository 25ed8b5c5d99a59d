#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/body_sink.h"
#include "net/proxy_settings.h"
#include "net/request.h"
#include "net/response_headers.h"
#include "net/tls_versions.h"

namespace korvalen::net {

// What the HTTP client of a platform is set up with for one exchange.
struct TransportSetup {
  // How long connecting (TLS handshake included) may take, and how long an answer may stall.
  std::chrono::seconds socket_timeout{600};
  std::string user_agent;
  // See ClientOptions::progress; none when empty.
  std::function<bool(std::uint64_t received, std::uint64_t total)> progress;
};

// The system's HTTP client under one exchange (libcurl on Linux): it speaks only http and https, follows no
// redirect, checks certificates against the system trust store (chain, validity period, host name), uses the
// proxy it is given and never one from the environment, and hands what arrives to the exchange: header lines
// to `headers`, the body to `body`.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Sends every later request through this HTTP proxy; a disabled proxy means a direct connection.
  virtual void UseProxy(const ProxySettings& proxy) = 0;

  // One attempt at the wire form of a URL with exactly these TLS versions allowed. Returns the HTTP status of
  // the response; throws RequestError when no response was obtained, TransferRefused when this client ended
  // the transfer (the body sink refused the answer, or it stalled after the request went out), and
  // platform::ECancelled when the progress callback stopped it.
  virtual int Perform(const std::string& url, const Request& request, TlsVersions versions) = 0;
};

// The HTTP transport of this build (net/curl/curl_http_transport.cpp on Linux, net/winhttp/ on Windows).
std::unique_ptr<HttpTransport> NewHttpTransport(const TransportSetup& setup, BodySink& body,
                                                ResponseHeaders& headers);

}  // namespace korvalen::net
