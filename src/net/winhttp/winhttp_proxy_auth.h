#pragma once

#include <windows.h>
#include <winhttp.h>

#include "net/proxy_settings.h"

namespace korvalen::net {

// Answers a proxy's 407 on `request` with the credentials of the settings, in the scheme they ask for
// (Basic when they name none), when the proxy offers that scheme. Returns whether the request should be sent
// again; false leaves the 407 as the answer, as it is when there are no credentials.
bool AnswerProxyChallenge(HINTERNET request, const ProxySettings& proxy);

// Sends Basic credentials of the settings with the first request already, as the other builds do: a proxy
// that wants them is spared a round trip, and a tunnel needs no second CONNECT. Returns whether they go out.
bool OfferBasicCredentials(HINTERNET request, const ProxySettings& proxy);

// Whether the proxy's authentication holds only on one connection (NTLM: its challenge and the answer to it
// must share the connection), so that the connection must be kept between the request's two sendings.
bool ProxyAuthNeedsOneConnection(const ProxySettings& proxy);

}  // namespace korvalen::net
