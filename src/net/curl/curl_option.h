#pragma once

#include <curl/curl.h>

#include <stdexcept>
#include <string>

#include "net/curl/curl_library.h"

namespace korvalen::net {

// Sets one option; a libcurl that refuses it (too old, or built without the feature) is a set-up failure,
// never something to continue without.
template <typename Value>
void SetCurlOption(CURL* handle, CURLoption option, Value value) {
  const CURLcode code = (Curl().curl_easy_setopt)(handle, option, value);
  if (code != CURLE_OK)
    throw std::runtime_error("The HTTP client refused option " + std::to_string(static_cast<int>(option)) +
                             ": " + Curl().curl_easy_strerror(code));
}

}  // namespace korvalen::net
