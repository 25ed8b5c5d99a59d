// The HTTP transport on WinHTTP, synchronous. Every attempt opens a session of its own, so that the TLS
// versions and the proxy of one attempt never reach another through a pooled connection.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/http_transport.h"
#include "net/request_error.h"
#include "net/winhttp/winhttp_error.h"
#include "net/winhttp/winhttp_handles.h"
#include "net/winhttp/winhttp_proxy_auth.h"
#include "net/winhttp/winhttp_url.h"
#include "platform/progress.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::net {
namespace {

// Large reads: a job of many megabytes then takes a few hundred calls instead of thousands.
constexpr DWORD kReadSize = 512 * 1024;
// All header lines of one answer together, beyond what the line bound below lets through with room to spare;
// WinHTTP's own bound of 64 KB would refuse answers that the
// other builds take.
constexpr DWORD kMaxHeaderBytes = 2 * ResponseHeaders::kDefaultKeepLimit;
// The longest header line the answer may have: the Linux client's bound.
constexpr std::size_t kMaxHeaderLine = 100 * 1024;
constexpr int kProxyAuthenticationRequired = 407;

// Zero: the versions the system's policy offers, which WinHTTP uses when it is told none.
DWORD SecureProtocolsFor(TlsVersions versions) {
  switch (versions) {
    case TlsVersions::kTls10To13:
      return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 |
             WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    case TlsVersions::kOnlyTls13:
      return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    case TlsVersions::kOnlyTls12:
      return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    case TlsVersions::kOnlyTls11:
      return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1;
    case TlsVersions::kOnlyTls10:
      return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1;
    case TlsVersions::kLibraryDefault:
    case TlsVersions::kOnlySsl3:  // never reaches TLS: refused before the attempt, or a plain http URL
    case TlsVersions::kOnlySsl2:
      break;
  }
  return 0;
}

// Wine reports a time-out of its socket with the socket's own code rather than WinHTTP's.
DWORD LastError() {
  const DWORD code = ::GetLastError();
  return code == WSAETIMEDOUT ? ERROR_WINHTTP_TIMEOUT : code;
}

bool TrySetOption(HINTERNET handle, DWORD option, DWORD value) {
  return ::WinHttpSetOption(handle, option, &value, sizeof(value)) != FALSE;
}

// An option that the exchange's behaviour depends on: a system that refuses it is a set-up failure, never
// something to continue without.
void SetOption(HINTERNET handle, DWORD option, DWORD value) {
  if (!TrySetOption(handle, option, value))
    throw std::runtime_error("The HTTP client refused option " + std::to_string(option) + ": " +
                             WinHttpErrorText(LastError()));
}

DWORD Milliseconds(std::chrono::seconds timeout) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  return static_cast<DWORD>(std::clamp<std::int64_t>(ms, 1, INT_MAX));
}

// WinHTTP widens the header bytes by the ANSI code page; narrowing by the same page gives the bytes back.
std::string HeaderBytes(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

// One header of the answer as text, or nothing when it is absent.
std::optional<std::wstring> QueryHeader(HINTERNET request, DWORD query) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (LastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  return text;
}

int StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return 0;
  return status <= 999 ? static_cast<int>(status) : 0;
}

// The length the answer announces for its body as sent; nothing when the body ends with the connection,
// comes in chunks, or arrives decoded (then the announced length is not what is read).
std::optional<std::uint64_t> AnnouncedLength(HINTERNET request, int status) {
  if (status < 200 || status == 204 || status == 304) return std::nullopt;
  if (QueryHeader(request, WINHTTP_QUERY_CONTENT_ENCODING)) return std::nullopt;
  const std::optional<std::wstring> text = QueryHeader(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::string digits = platform::Narrow(*text);
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return length;
}

class WinHttpTransport final : public HttpTransport {
 public:
  WinHttpTransport(const TransportSetup& setup, BodySink& body, ResponseHeaders& headers)
      : setup_(setup), body_(body), headers_(headers) {}

  void UseProxy(const ProxySettings& proxy) override;
  int Perform(const std::string& url, const Request& request, TlsVersions versions) override;

 private:
  static void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, void* info, DWORD size);

  WinHttpHandle OpenSession(const WinHttpUrl& url, TlsVersions versions) const;
  WinHttpHandle OpenRequest(HINTERNET connection, const WinHttpUrl& url, const Request& request);
  int Exchange(HINTERNET request, const Request& request_data, const WinHttpUrl& url);
  void Send(HINTERNET request, const Request& request_data, const WinHttpUrl& url);
  void Receive(HINTERNET request, const WinHttpUrl& url);
  void PassHeaders(HINTERNET request);
  void PassBody(HINTERNET request, int status);
  void PassChunk(std::string_view chunk);
  std::string FailureText(DWORD code, const WinHttpUrl& url) const;

  TransportSetup setup_;
  BodySink& body_;
  ResponseHeaders& headers_;
  ProxySettings proxy_;
  std::wstring proxy_server_;  // "host:port"; empty for a direct connection
  DWORD secure_failure_ = 0;   // the flags of the last secure failure WinHTTP reported
};

void WinHttpTransport::UseProxy(const ProxySettings& proxy) {
  proxy_ = proxy;
  proxy_server_.clear();
  if (!proxy.enabled) return;
  // ProxyUrl refuses a host that could name another kind of proxy or another port; WinHTTP takes the
  // server without the scheme, and speaks HTTP to it.
  const std::string url = ProxyUrl(proxy);
  proxy_server_ = platform::Widen(std::string_view(url).substr(std::string_view("http://").size()));
}

int WinHttpTransport::Perform(const std::string& url, const Request& request, TlsVersions versions) {
  const std::optional<WinHttpUrl> target = CrackUrl(url);
  if (!target) throw RequestError("URL using bad/illegal format or missing URL");
  if (target->scheme != "http" && target->scheme != "https")
    throw RequestError("Protocol \"" + target->scheme_as_written + "\" not supported");

  const WinHttpHandle session = OpenSession(*target, versions);
  const WinHttpHandle connection(
      ::WinHttpConnect(session.get(), platform::Widen(target->host).c_str(), target->port_number, 0));
  if (!connection) throw RequestError(FailureText(LastError(), *target));
  const WinHttpHandle handle = OpenRequest(connection.get(), *target, request);
  const int status = Exchange(handle.get(), request, *target);
  PassHeaders(handle.get());
  PassBody(handle.get(), status);
  return status;
}

WinHttpHandle WinHttpTransport::OpenSession(const WinHttpUrl& url, TlsVersions versions) const {
  // Never the system's or the environment's proxy: the settings decide.
  const bool proxied = !proxy_server_.empty();
  WinHttpHandle session(
      ::WinHttpOpen(platform::Widen(setup_.user_agent).c_str(),
                    proxied ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                    proxied ? proxy_server_.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) throw RequestError(WinHttpErrorText(LastError()));

  // The same limit for resolving, connecting (TLS handshake included) and each wait for data, so that only
  // an answer that stalls for the whole period is ended, never a slow one that moves.
  const int ms = static_cast<int>(Milliseconds(setup_.socket_timeout));
  if (!::WinHttpSetTimeouts(session.get(), ms, ms, ms, ms)) throw RequestError(WinHttpErrorText(LastError()));

  const DWORD protocols = SecureProtocolsFor(versions);
  if (url.scheme == "https" && protocols != 0 &&
      !TrySetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, protocols)) {
    // A range goes on with what the system has of it; a single version it lacks ends the attempt at once.
    const DWORD without_tls13 = protocols & ~static_cast<DWORD>(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3);
    if (versions != TlsVersions::kTls10To13 ||
        !TrySetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, without_tls13))
      throw RequestError(std::string(VersionName(versions)) +
                         " is not offered by the TLS library of this system");
  }
  return session;
}

WinHttpHandle WinHttpTransport::OpenRequest(HINTERNET connection, const WinHttpUrl& url,
                                            const Request& request) {
  const wchar_t* accept[] = {L"*/*", nullptr};
  const bool post = request.method == Request::Method::kPostForm;
  // The target goes out as the caller made it (WireUrl has escaped it already).
  const DWORD flags = (url.scheme == "https" ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  WinHttpHandle handle(::WinHttpOpenRequest(connection, post ? L"POST" : L"GET",
                                            platform::Widen(url.target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                            accept, flags));
  if (!handle) throw RequestError(FailureText(LastError(), url));
  HINTERNET h = handle.get();

  // Cookies are the exchange's business and redirects are answers; nobody's Windows logon goes to a server.
  // Each exchange has a session of its own, so a connection kept after the answer would serve nothing but a
  // system that pools connections beyond a session (Wine), which then sends a later exchange on a
  // connection the server may have dropped meanwhile, and fails it. Only NTLM with the proxy needs the
  // connection kept, between the challenge and its answer.
  DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  if (proxy_server_.empty() || !ProxyAuthNeedsOneConnection(proxy_)) disabled |= WINHTTP_DISABLE_KEEP_ALIVE;
  SetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, disabled);
  SetOption(h, WINHTTP_OPTION_AUTOLOGON_POLICY, WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  SetOption(h, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, kMaxHeaderBytes);
  SetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, Milliseconds(setup_.socket_timeout));
  // Every encoding the system can decode; one without decoding (before Windows 8.1) asks for none.
  TrySetOption(h, WINHTTP_OPTION_DECOMPRESSION, WINHTTP_DECOMPRESSION_FLAG_ALL);

  // Certificate problems are reported only to a status callback; it finds this transport by the context.
  DWORD_PTR self = reinterpret_cast<DWORD_PTR>(this);
  if (!::WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &self, sizeof(self)) ||
      ::WinHttpSetStatusCallback(h, &WinHttpTransport::OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0) ==
          WINHTTP_INVALID_STATUS_CALLBACK)
    throw std::runtime_error("The HTTP client refused its status callback: " + WinHttpErrorText(LastError()));
  return handle;
}

int WinHttpTransport::Exchange(HINTERNET request, const Request& request_data, const WinHttpUrl& url) {
  const bool proxied = !proxy_server_.empty();
  const bool credentials_sent = proxied && OfferBasicCredentials(request, proxy_);
  Send(request, request_data, url);
  Receive(request, url);
  int status = StatusOf(request);
  // A proxy that wants another scheme asks for it first. Once credentials went out, a 407 is its refusal of
  // them, and the final answer.
  if (status == kProxyAuthenticationRequired && proxied && !credentials_sent &&
      AnswerProxyChallenge(request, proxy_)) {
    Send(request, request_data, url);
    Receive(request, url);
    status = StatusOf(request);
  }
  return status;
}

void WinHttpTransport::Send(HINTERNET request, const Request& request_data, const WinHttpUrl& url) {
  secure_failure_ = 0;
  BOOL sent = FALSE;
  if (request_data.method == Request::Method::kPostForm) {
    // A form is sent at once, without waiting for "100 Continue".
    const std::string& form = request_data.form_body;
    if (form.size() > MAXDWORD) throw RequestError("The form is too large to be sent");
    const auto size = static_cast<DWORD>(form.size());
    sent = ::WinHttpSendRequest(request, L"Content-Type: application/x-www-form-urlencoded\r\n",
                                static_cast<DWORD>(-1), const_cast<char*>(form.data()), size, size, 0);
  } else {
    sent = ::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
  }
  // Nothing has been answered yet: a time-out here is a connection or handshake that did not finish, which
  // another protocol version may get past.
  if (!sent) throw RequestError(FailureText(LastError(), url));
}

void WinHttpTransport::Receive(HINTERNET request, const WinHttpUrl& url) {
  if (::WinHttpReceiveResponse(request, nullptr)) return;
  const DWORD code = LastError();
  // The request went out and the answer stalled: it would stall for every protocol version.
  if (code == ERROR_WINHTTP_TIMEOUT) throw TransferRefused(FailureText(code, url));
  throw RequestError(FailureText(code, url));
}

// Line by line as libcurl hands them over: the status line, the header lines, the empty line. An answer
// with a NUL byte or an over-long line in its header is refused as the Linux client refuses it, whatever
// the system's own bounds are (Wine has none for a line).
void WinHttpTransport::PassHeaders(HINTERNET request) {
  const std::optional<std::wstring> raw = QueryHeader(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  if (!raw) return;
  const std::string text = HeaderBytes(*raw);
  if (text.find('\0') != std::string::npos) throw RequestError("Nul byte in header");
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find("\r\n", start), text.size());
    if (end - start > kMaxHeaderLine)
      throw RequestError("A header line of the answer is longer than the " + std::to_string(kMaxHeaderLine) +
                         " bytes the HTTP client accepts");
    lines.push_back(text.substr(start, end - start) + "\r\n");
    start = end + 2;
  }
  try {
    for (const std::string& line : lines) headers_.Add(line);
  } catch (const std::exception& error) {
    throw TransferRefused(error.what());
  }
}

void WinHttpTransport::PassBody(HINTERNET request, int status) {
  const std::optional<std::uint64_t> announced = AnnouncedLength(request, status);
  std::uint64_t received = 0;
  std::vector<char> buffer(kReadSize);
  for (;;) {
    DWORD available = 0;
    DWORD read = 0;
    if (!::WinHttpQueryDataAvailable(request, &available) ||
        !::WinHttpReadData(request, buffer.data(), std::clamp<DWORD>(available, 1, kReadSize), &read)) {
      const DWORD code = LastError();
      if (code == ERROR_WINHTTP_TIMEOUT) throw TransferRefused(WinHttpErrorText(code));
      throw RequestError(WinHttpErrorText(code));
    }
    if (read == 0) break;
    received += read;
    PassChunk(std::string_view(buffer.data(), read));
    // Seen when data arrives: a server that sends nothing is cancelled at its next byte or its time-out.
    if (setup_.progress && !setup_.progress(received, announced.value_or(0))) throw platform::ECancelled{};
  }
  if (announced && received < *announced)
    throw RequestError("transfer closed with " + std::to_string(*announced - received) +
                       " bytes remaining to read");
}

void WinHttpTransport::PassChunk(std::string_view chunk) {
  std::string refusal;
  try {
    if (body_.Append(chunk)) return;
    refusal = body_.RefusalReason();
  } catch (const std::exception& error) {
    refusal = error.what();
  }
  throw TransferRefused(refusal.empty() ? "The response body was refused" : refusal);
}

std::string WinHttpTransport::FailureText(DWORD code, const WinHttpUrl& url) const {
  if (code == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW)
    return "The header lines of the answer are longer than the " + std::to_string(kMaxHeaderBytes) +
           " bytes the HTTP client accepts";
  const std::string system_text = WinHttpErrorText(code);
  // Which machine did not answer: the server, or the proxy in its place.
  if (code == ERROR_WINHTTP_CANNOT_CONNECT || code == ERROR_WINHTTP_NAME_NOT_RESOLVED) {
    const bool proxied = !proxy_server_.empty();
    const std::string host = proxied ? proxy_.host : url.host;
    const std::string port = std::to_string(proxied ? proxy_.port : url.port_number);
    return (code == ERROR_WINHTTP_CANNOT_CONNECT ? "Failed to connect to " + host + " port " + port + ": "
                                                 : "Could not resolve host " + host + ": ") +
           system_text;
  }
  std::string reason = CertificateProblemText(secure_failure_, url.host);
  if (reason.empty()) reason = CertificateErrorText(code, url.host);
  if (reason.empty()) return system_text;
  const size_t code_start = system_text.rfind(" (");
  return reason + system_text.substr(code_start == std::string::npos ? system_text.size() : code_start);
}

void CALLBACK WinHttpTransport::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD size) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0 || info == nullptr ||
      size < sizeof(DWORD))
    return;
  reinterpret_cast<WinHttpTransport*>(context)->secure_failure_ = *static_cast<const DWORD*>(info);
}

}  // namespace

std::unique_ptr<HttpTransport> NewHttpTransport(const TransportSetup& setup, BodySink& body,
                                                ResponseHeaders& headers) {
  return std::make_unique<WinHttpTransport>(setup, body, headers);
}

}  // namespace korvalen::net
