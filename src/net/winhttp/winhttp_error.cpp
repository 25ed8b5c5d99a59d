/*
 * Turns WinHTTP and Win32 error codes and certificate failure flags into readable text.
 * WinHttpErrorText asks the system first through SystemText, falls back to OwnText and appends the
 * number. The two certificate functions share one table, searched by flag bits or by error code,
 * and return an empty string when nothing matches, which lets a caller try one after the other and
 * then keep the general text.
 */
#include "net/winhttp/winhttp_error.h"

#include <winhttp.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/windows/windows_wide_text.h"

namespace korvalen::net {
namespace {

// FormatMessageW allocates its buffer with LocalAlloc when asked to allocate, so it must be freed
// with LocalFree and not with delete.
struct LocalFreer {
  void operator()(wchar_t* text) const { ::LocalFree(text); }
};
using LocalText = std::unique_ptr<wchar_t, LocalFreer>;

bool IsWinHttpCode(DWORD code) {
  return code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST;
}

std::string SystemText(DWORD code) {
  // Inserts are ignored because no arguments are passed; a message with "%1" would otherwise have
  // nothing to fill it.
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  // WinHTTP's own codes are in the message table of winhttp.dll, not in the system's.
  const HMODULE module = IsWinHttpCode(code) ? ::GetModuleHandleW(L"winhttp.dll") : nullptr;
  wchar_t* raw = nullptr;
  // With the allocate flag the buffer argument is really the address of a pointer, hence the cast.
  // GetModuleHandleW takes no reference, so the module needs no release; when it is null, only the
  // system's table is searched.
  const DWORD length = ::FormatMessageW(kFlags | (module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0),
                                        module, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Owned before the length check, so that each return frees the buffer.
  const LocalText owned(raw);
  if (length == 0 || raw == nullptr) return {};
  std::string text = platform::Narrow(std::wstring_view(raw, length));
  // System messages usually end in a full stop and a line break. Both go, because the code in
  // parentheses follows: "Access is denied.\r\n" ends up as "Access is denied (error 5)".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

// The codes an exchange meets, for systems whose winhttp.dll carries no texts (Wine has none).
std::string OwnText(DWORD code) {
  static const std::pair<DWORD, const char*> kTexts[] = {
      {ERROR_WINHTTP_TIMEOUT, "The operation timed out"},
      {ERROR_WINHTTP_INTERNAL_ERROR, "An internal error occurred in the HTTP client"},
      {ERROR_WINHTTP_INVALID_URL, "The URL is invalid"},
      {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, "The URL does not use a recognized protocol"},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
      {ERROR_WINHTTP_OPERATION_CANCELLED, "The operation was canceled"},
      {ERROR_WINHTTP_CANNOT_CONNECT, "A connection with the server could not be established"},
      {ERROR_WINHTTP_CONNECTION_ERROR, "The connection with the server was terminated abnormally"},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "The server returned an invalid or unrecognized response"},
      {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, "An error occurred in the secure channel support"},
      {ERROR_WINHTTP_SECURE_FAILURE, "A security error occurred"},
      {ERROR_WINHTTP_HEADER_SIZE_OVERFLOW, "The header lines of the answer are too long"},
      {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "The server requires a client certificate"},
      {ERROR_WINHTTP_RESEND_REQUEST, "The request must be sent again"},
  };
  for (const auto& [known, text] : kTexts)
    if (known == code) return text;
  return "Unknown error";
}

// The texts of OpenSSL's verification as the other builds show them.
struct CertificateProblem {
  // A bit in the secure failure report; several can be set at once.
  DWORD flag;
  // The error code for the same problem, a plain number that is compared whole and never masked.
  DWORD code;
  const char* text;
};
// The order here is the order of the reasons in a combined text. A host name mismatch has no entry
// because its text needs the host.
constexpr CertificateProblem kCertificateProblems[] = {
    {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, ERROR_WINHTTP_SECURE_INVALID_CA,
     "SSL certificate problem: unable to get local issuer certificate"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, ERROR_WINHTTP_SECURE_CERT_DATE_INVALID,
     "SSL certificate problem: certificate has expired or is not yet valid"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, ERROR_WINHTTP_SECURE_CERT_REVOKED,
     "SSL certificate problem: certificate revoked"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, ERROR_WINHTTP_SECURE_CERT_REV_FAILED,
     "SSL certificate problem: the revocation status of the certificate could not be checked"},
    {WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE,
     "SSL certificate problem: unsupported certificate purpose"},
    {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, ERROR_WINHTTP_SECURE_INVALID_CERT,
     "SSL certificate problem: the certificate is invalid"},
};

std::string HostMismatchText(std::string_view host) {
  return "SSL: no alternative certificate subject name matches target host name '" + std::string(host) + "'";
}

}  // namespace

std::string WinHttpErrorText(DWORD code) {
  std::string text = SystemText(code);
  if (text.empty()) text = OwnText(code);
  // The transport's FailureText finds the last " (" to move this suffix behind a certificate
  // reason, so the suffix must stay at the end and contain no second " (".
  return text + (IsWinHttpCode(code) ? " (WinHTTP error " : " (error ") + std::to_string(code) + ")";
}

std::string CertificateProblemText(DWORD flags, std::string_view host) {
  std::vector<std::string> reasons;
  // The mismatch comes first, then the table's matches, joined by "; ": a wrong host name and a
  // bad date give two reasons in one line.
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) != 0) reasons.push_back(HostMismatchText(host));
  for (const CertificateProblem& problem : kCertificateProblems)
    if ((flags & problem.flag) != 0) reasons.emplace_back(problem.text);
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

std::string CertificateErrorText(DWORD code, std::string_view host) {
  if (code == ERROR_WINHTTP_SECURE_CERT_CN_INVALID) return HostMismatchText(host);
  for (const CertificateProblem& problem : kCertificateProblems)
    if (problem.code == code) return problem.text;
  return {};
}

}  // namespace korvalen::net
