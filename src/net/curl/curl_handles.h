#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "net/curl/curl_library.h"

namespace korvalen::net {

// Owners of the libcurl objects; each is released on every way out.
struct CurlEasyDeleter {
  void operator()(CURL* handle) const { Curl().curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { Curl().curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { Curl().curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { Curl().curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// A new easy handle; throws std::bad_alloc when libcurl cannot make one.
CurlEasy NewCurlEasy();

// Appends one line to a header list, keeping the list owned; throws std::bad_alloc on failure.
void AppendToSlist(CurlSlist& list, const std::string& line);

// One part of a parsed URL, or empty when the URL has no such part.
std::string UrlPart(CURLU* url, CURLUPart part);

}  // namespace korvalen::net
