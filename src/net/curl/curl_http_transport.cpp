// The HTTP transport on libcurl: one easy handle per exchange, reused by its attempts.
#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "net/curl/curl_certificate_checks.h"
#include "net/curl/curl_handles.h"
#include "net/curl/curl_option.h"
#include "net/http_transport.h"
#include "net/request_error.h"
#include "platform/progress.h"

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

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport(const TransportSetup& setup, BodySink& body, ResponseHeaders& headers);

  void UseProxy(const ProxySettings& proxy) override;
  int Perform(const std::string& url, const Request& request, TlsVersions versions) override;

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t download_total, curl_off_t downloaded, curl_off_t, curl_off_t);

  void SetMethod(const Request& request);
  std::string FailureText(CURLcode code) const;
  bool StalledAfterRequest(CURLcode code) const;

  BodySink& body_;
  ResponseHeaders& headers_;
  CurlEasy handle_;
  CurlSlist post_headers_;
  char error_[CURL_ERROR_SIZE] = {};
  std::string callback_failure_;  // why a callback ended the transfer
  std::function<bool(std::uint64_t, std::uint64_t)> progress_;
  bool cancelled_ = false;
};

CurlTransport::CurlTransport(const TransportSetup& setup, BodySink& body, ResponseHeaders& headers)
    : body_(body), headers_(headers), handle_(NewCurlEasy()), progress_(setup.progress) {
  CURL* h = handle_.get();
  SetCurlOption(h, CURLOPT_ERRORBUFFER, error_);
  SetCurlOption(h, CURLOPT_NOSIGNAL, 1L);
  SetCurlOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
  SetCurlOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  SetCurlOption(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  SetCurlOption(h, CURLOPT_FOLLOWLOCATION, 0L);
  RequireValidCertificates(h);

  const long seconds = static_cast<long>(setup.socket_timeout.count());
  SetCurlOption(h, CURLOPT_CONNECTTIMEOUT, seconds);
  // A stalled answer ends like a socket time-out: less than one byte in the whole period. A slow but
  // moving download of a large job is never cut off.
  SetCurlOption(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SetCurlOption(h, CURLOPT_LOW_SPEED_TIME, seconds);

  SetCurlOption(h, CURLOPT_USERAGENT, setup.user_agent.c_str());
  SetCurlOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetCurlOption(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl can decode

  // Large reads: a job of many megabytes then takes a few hundred calls instead of thousands.
  SetCurlOption(h, CURLOPT_BUFFERSIZE, 512L * 1024);
  SetCurlOption(h, CURLOPT_WRITEFUNCTION, &CurlTransport::OnBody);
  SetCurlOption(h, CURLOPT_WRITEDATA, static_cast<void*>(this));
  SetCurlOption(h, CURLOPT_HEADERFUNCTION, &CurlTransport::OnHeader);
  SetCurlOption(h, CURLOPT_HEADERDATA, static_cast<void*>(this));
  SetCurlOption(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (progress_) {
    SetCurlOption(h, CURLOPT_XFERINFOFUNCTION, &CurlTransport::OnProgress);
    SetCurlOption(h, CURLOPT_XFERINFODATA, static_cast<void*>(this));
    SetCurlOption(h, CURLOPT_NOPROGRESS, 0L);
  }

  UseProxy(ProxySettings{});
}

void CurlTransport::UseProxy(const ProxySettings& proxy) {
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

int CurlTransport::Perform(const std::string& url, const Request& request, TlsVersions versions) {
  SetCurlOption(handle_.get(), CURLOPT_SSLVERSION, CurlVersionsFor(versions));
  SetCurlOption(handle_.get(), CURLOPT_URL, url.c_str());
  SetMethod(request);

  error_[0] = '\0';
  callback_failure_.clear();
  const CURLcode code = Curl().curl_easy_perform(handle_.get());
  if (cancelled_) throw platform::ECancelled{};
  if (code != CURLE_OK && (!callback_failure_.empty() || StalledAfterRequest(code)))
    throw TransferRefused(FailureText(code));
  if (code != CURLE_OK) throw RequestError(FailureText(code));

  long status = 0;
  (Curl().curl_easy_getinfo)(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
  return status > 0 && status <= 999 ? static_cast<int>(status) : 0;
}

void CurlTransport::SetMethod(const Request& request) {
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

std::string CurlTransport::FailureText(CURLcode code) const {
  if (!callback_failure_.empty()) return callback_failure_;
  std::string text = error_;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) return text;
  // This libcurl refuses an over-long header line with a bare "Out of memory"; say what really happened.
  if (code == CURLE_OUT_OF_MEMORY && headers_.ResponseStarted())
    return "A header line of the answer is longer than the " + std::to_string(CURL_MAX_HTTP_HEADER) +
           " bytes the HTTP client accepts";
  return Curl().curl_easy_strerror(code);
}

// The same time-out ends a connection or handshake that does not finish (a failure the next protocol
// version may not have) and an answer that stalls. Only the latter comes after the request was sent.
bool CurlTransport::StalledAfterRequest(CURLcode code) const {
  if (code != CURLE_OPERATION_TIMEDOUT) return false;
  curl_off_t request_sent_after = 0;
  return (Curl().curl_easy_getinfo)(handle_.get(), CURLINFO_PRETRANSFER_TIME_T, &request_sent_after) ==
             CURLE_OK &&
         request_sent_after > 0;
}

// The callbacks run inside libcurl's C code, so nothing may be thrown through them: a failure is noted and
// the transfer ended by answering fewer bytes than given.
size_t CurlTransport::OnBody(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<CurlTransport*>(self);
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

// Also called about once a second while nothing arrives, so a Cancel is seen on a stalled server too.
int CurlTransport::OnProgress(void* self, curl_off_t download_total, curl_off_t downloaded, curl_off_t,
                              curl_off_t) {
  auto& client = *static_cast<CurlTransport*>(self);
  try {
    if (client.progress_(static_cast<std::uint64_t>(std::max<curl_off_t>(downloaded, 0)),
                         static_cast<std::uint64_t>(std::max<curl_off_t>(download_total, 0))))
      return 0;
  } catch (...) {
    // What went wrong in showing progress must not end the download: it goes on unseen.
    return 0;
  }
  client.cancelled_ = true;
  return 1;
}

size_t CurlTransport::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<CurlTransport*>(self);
  const size_t bytes = size * count;
  try {
    client.headers_.Add(std::string_view(data, bytes));
    return bytes;
  } catch (const std::exception& error) {
    client.callback_failure_ = error.what();
    return 0;
  }
}

}  // namespace

std::unique_ptr<HttpTransport> NewHttpTransport(const TransportSetup& setup, BodySink& body,
                                                ResponseHeaders& headers) {
  return std::make_unique<CurlTransport>(setup, body, headers);
}

}  // namespace korvalen::net
