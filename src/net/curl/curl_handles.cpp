/*
 * Puts what libcurl allocates under an owner at once and turns a failed allocation into
 * std::bad_alloc.
 */
#include "net/curl/curl_handles.h"

#include <new>

namespace korvalen::net {

CurlEasy NewCurlEasy() {
  CurlEasy handle(Curl().curl_easy_init());
  if (!handle) throw std::bad_alloc();
  return handle;
}

void AppendToSlist(CurlSlist& list, const std::string& line) {
  curl_slist* grown = Curl().curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  // The head stays the same unless the list was empty.
  if (!list) list.reset(grown);
}

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (Curl().curl_url_get(url, part, &raw, 0) != CURLUE_OK) return {};
  // Owned before the copy, so libcurl's text is freed even when building the std::string throws.
  CurlText owned(raw);
  return raw != nullptr ? std::string(raw) : std::string();
}

}  // namespace korvalen::net
