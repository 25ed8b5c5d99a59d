/*
 * Splits a URL into host and port with libcurl's own parser.
 */
#include <string>

#include "net/curl/curl_handles.h"
#include "net/url_parts.h"

namespace korvalen::net {

std::optional<UrlParts> ParseUrlParts(std::string_view url) {
  CurlUrl handle(Curl().curl_url());
  if (!handle) return std::nullopt;
  const std::string text(url);
  if (Curl().curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                          CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  return UrlParts{UrlPart(handle.get(), CURLUPART_HOST), UrlPart(handle.get(), CURLUPART_PORT)};
}

}  // namespace korvalen::net
