/*
 * Puts the settings' proxy credentials on a WinHTTP request, either ahead of the first sending
 * (Basic) or after a 407. Both paths turn the setting into a WinHTTP scheme flag and end in the
 * same call, which only stores the credentials in the request: sending it is left to the caller.
 */
#include "net/winhttp/winhttp_proxy_auth.h"

#include <string>

#include "platform/windows/windows_wide_text.h"

namespace korvalen::net {
namespace {

DWORD SchemeFor(ProxyAuth auth) {
  switch (auth) {
    case ProxyAuth::kNtlm:
      return WINHTTP_AUTH_SCHEME_NTLM;
    case ProxyAuth::kDigest:
      return WINHTTP_AUTH_SCHEME_DIGEST;
    case ProxyAuth::kBasic:
    case ProxyAuth::kClientDefault:
      break;
  }
  return WINHTTP_AUTH_SCHEME_BASIC;
}

bool HasCredentials(const ProxySettings& proxy) {
  // One of the two is enough: a user name without a password still counts as credentials.
  return !proxy.user.empty() || !proxy.password.empty();
}

bool SetCredentials(HINTERNET request, const ProxySettings& proxy, DWORD scheme) {
  const std::wstring user = platform::Widen(proxy.user);
  const std::wstring password = platform::Widen(proxy.password);
  return ::WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(), password.c_str(),
                                 nullptr) != FALSE;
}

}  // namespace

bool OfferBasicCredentials(HINTERNET request, const ProxySettings& proxy) {
  const DWORD scheme = SchemeFor(proxy.auth);
  // Digest and NTLM stop here, as they can only answer a challenge the proxy has sent.
  return scheme == WINHTTP_AUTH_SCHEME_BASIC && HasCredentials(proxy) &&
         SetCredentials(request, proxy, scheme);
}

bool ProxyAuthNeedsOneConnection(const ProxySettings& proxy) {
  return SchemeFor(proxy.auth) == WINHTTP_AUTH_SCHEME_NTLM && HasCredentials(proxy);
}

bool AnswerProxyChallenge(HINTERNET request, const ProxySettings& proxy) {
  if (!HasCredentials(proxy)) return false;
  DWORD offered = 0;
  DWORD first = 0;
  DWORD target = 0;
  if (!::WinHttpQueryAuthSchemes(request, &offered, &first, &target)) return false;
  // `offered` is a bit mask: a proxy with Basic (1) and NTLM (2) gives 3, and 3 & 8 for Digest is
  // 0, so the 407 stands.
  const DWORD scheme = SchemeFor(proxy.auth);
  // Only the scheme of the settings: a password never goes out in a weaker one than the user chose.
  return (offered & scheme) != 0 && SetCredentials(request, proxy, scheme);
}

}  // namespace korvalen::net
