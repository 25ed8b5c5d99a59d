#include "net/server_client.h"

#include <string>

#include "net/certificate_checks.h"
#include "net/curl_option.h"
#include "net/user_agent.h"
#include "platform/os_version.h"

namespace korvalen::net {
namespace {

// libcurl keeps the lowest and the highest version in two unrelated enumerations of one option value.
constexpr long Versions(long lowest, long highest) {
  return lowest | highest;
}

long CurlVersionsFor(TlsVersions versions) {
  switch (versions) {
    case TlsVersions::kTls10To13:
      return Versions(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_3);
    case TlsVersions::kOnlyTls13:
      return Versions(CURL_SSLVERSION_TLSv1_3, CURL_SSLVERSION_MAX_TLSv1_3);
    case TlsVersions::kOnlyTls12:
      return Versions(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_2);
    case TlsVersions::kOnlyTls11:
      return Versions(CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_MAX_TLSv1_1);
    case TlsVersions::kOnlyTls10:
      return Versions(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_0);
    case TlsVersions::kLibraryDefault:
    case TlsVersions::kOnlySsl3:  // never reaches TLS: refused before the attempt, or a plain http URL
    case TlsVersions::kOnlySsl2:
      break;
  }
  return Versions(CURL_SSLVERSION_DEFAULT, CURL_SSLVERSION_MAX_DEFAULT);
}

long CurlProxyAuthFor(ProxyAuth auth) {
  switch (auth) {
    case ProxyAuth::kNtlm:
      return static_cast<long>(CURLAUTH_NTLM);
    case ProxyAuth::kDigest:
      return static_cast<long>(CURLAUTH_DIGEST);
    case ProxyAuth::kBasic:
    case ProxyAuth::kClientDefault:
      break;
  }
  return static_cast<long>(CURLAUTH_BASIC);
}

}  // namespace

ServerClient::ServerClient(std::string_view url, BodySink& body, const ClientOptions& options)
    : url_(ParseServerUrl(WireUrl(url))), body_(body), handle_(NewCurlEasy()) {
  CURL* h = handle_.get();
  SetCurlOption(h, CURLOPT_ERRORBUFFER, error_);
  SetCurlOption(h, CURLOPT_NOSIGNAL, 1L);
  SetCurlOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
  SetCurlOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  SetCurlOption(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  SetCurlOption(h, CURLOPT_FOLLOWLOCATION, 0L);
  RequireValidCertificates(h);

  const long seconds = static_cast<long>(options.socket_timeout.count());
  SetCurlOption(h, CURLOPT_CONNECTTIMEOUT, seconds);
  // A stalled answer ends like a socket time-out: less than one byte in the whole period. A slow but
  // moving download of a large job is never cut off.
  SetCurlOption(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SetCurlOption(h, CURLOPT_LOW_SPEED_TIME, seconds);

  const std::string agent = UserAgent(options.client_version, platform::OsVersionText());
  SetCurlOption(h, CURLOPT_USERAGENT, agent.c_str());
  SetCurlOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetCurlOption(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl can decode

  // Large reads: a job of many megabytes then takes a few hundred calls instead of thousands.
  SetCurlOption(h, CURLOPT_BUFFERSIZE, 512L * 1024);
  SetCurlOption(h, CURLOPT_WRITEFUNCTION, &ServerClient::OnBody);
  SetCurlOption(h, CURLOPT_WRITEDATA, static_cast<void*>(this));
  SetCurlOption(h, CURLOPT_HEADERFUNCTION, &ServerClient::OnHeader);
  SetCurlOption(h, CURLOPT_HEADERDATA, static_cast<void*>(this));
  SetCurlOption(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  UseProxy(ProxySettings{});
}

void ServerClient::UseProxy(const ProxySettings& proxy) {
  CURL* h = handle_.get();
  if (!proxy.enabled) {
    // An empty proxy also switches off http_proxy and friends from the environment.
    SetCurlOption(h, CURLOPT_PROXY, "");
    return;
  }
  SetCurlOption(h, CURLOPT_PROXY, ProxyUrl(proxy).c_str());
  SetCurlOption(h, CURLOPT_NOPROXY, "");  // no_proxy from the environment must not bypass it either
  if (!proxy.user.empty()) SetCurlOption(h, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
  if (!proxy.password.empty()) SetCurlOption(h, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  SetCurlOption(h, CURLOPT_PROXYAUTH, CurlProxyAuthFor(proxy.auth));
}

TlsVersions ServerClient::FirstAttemptVersions() const {
  return OffersTlsRangeFirst(url_) ? TlsVersions::kTls10To13 : TlsVersions::kLibraryDefault;
}

int ServerClient::Perform(const Request& request, TlsVersions versions) {
  headers_.Clear();
  const std::string url = WireUrl(request.make_url());
  if (url.find('\0') != std::string::npos) throw RequestError("The URL contains a NUL character");
  if (!IsOffered(versions) && ParseServerUrl(url).scheme == "https")
    throw RequestError(std::string(VersionName(versions)) +
                       " is not offered by the TLS library of this system");

  SetVersions(versions);
  SetCurlOption(handle_.get(), CURLOPT_URL, url.c_str());
  SetMethod(request);

  error_[0] = '\0';
  callback_failure_.clear();
  const CURLcode code = curl_easy_perform(handle_.get());
  if (code != CURLE_OK && (!callback_failure_.empty() || StalledAfterRequest(code)))
    throw TransferRefused(FailureText(code));
  if (code != CURLE_OK) throw RequestError(FailureText(code));

  long status = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status <= 0 || status > 999) throw RequestError("The server answered without an HTTP status");
  return static_cast<int>(status);
}

void ServerClient::SetVersions(TlsVersions versions) {
  SetCurlOption(handle_.get(), CURLOPT_SSLVERSION, CurlVersionsFor(versions));
}

void ServerClient::SetMethod(const Request& request) {
  CURL* h = handle_.get();
  if (request.method == Request::Method::kGet) {
    SetCurlOption(h, CURLOPT_HTTPGET, 1L);
    SetCurlOption(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    return;
  }
  // A form is sent at once: waiting for "100 Continue" only costs a second with servers that never send it.
  if (!post_headers_) AppendToSlist(post_headers_, "Expect:");
  SetCurlOption(h, CURLOPT_HTTPHEADER, post_headers_.get());
  SetCurlOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.form_body.size()));
  SetCurlOption(h, CURLOPT_POSTFIELDS, request.form_body.c_str());
}

std::string ServerClient::FailureText(CURLcode code) const {
  if (!callback_failure_.empty()) return callback_failure_;
  std::string text = error_;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) return text;
  // This libcurl refuses an over-long header line with a bare "Out of memory"; say what really happened.
  if (code == CURLE_OUT_OF_MEMORY && headers_.ResponseStarted())
    return "A header line of the answer is longer than the " + std::to_string(CURL_MAX_HTTP_HEADER) +
           " bytes the HTTP client accepts";
  return curl_easy_strerror(code);
}

// The same time-out ends a connection or handshake that does not finish (a failure the next protocol
// version may not have) and an answer that stalls. Only the latter comes after the request was sent.
bool ServerClient::StalledAfterRequest(CURLcode code) const {
  if (code != CURLE_OPERATION_TIMEDOUT) return false;
  curl_off_t request_sent_after = 0;
  return curl_easy_getinfo(handle_.get(), CURLINFO_PRETRANSFER_TIME_T, &request_sent_after) == CURLE_OK &&
         request_sent_after > 0;
}

// The callbacks run inside libcurl's C code, so nothing may be thrown through them: a failure is noted and
// the transfer ended by answering fewer bytes than given.
size_t ServerClient::OnBody(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<ServerClient*>(self);
  const size_t bytes = size * count;
  try {
    if (client.body_.Append(std::string_view(data, bytes))) return bytes;
    client.callback_failure_ = client.body_.RefusalReason();
  } catch (const std::exception& error) {
    client.callback_failure_ = error.what();
  }
  if (client.callback_failure_.empty()) client.callback_failure_ = "The response body was refused";
  return 0;
}

size_t ServerClient::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<ServerClient*>(self);
  const size_t bytes = size * count;
  try {
    client.headers_.Add(std::string_view(data, bytes));
    return bytes;
  } catch (const std::exception& error) {
    client.callback_failure_ = error.what();
    return 0;
  }
}

std::unique_ptr<ServerClient> PrepareServerClient(std::string_view url, BodySink& body,
                                                  const ClientOptions& options) {
  return std::make_unique<ServerClient>(url, body, options);
}

}  // namespace korvalen::net
