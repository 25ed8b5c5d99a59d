#pragma once

#include <curl/curl.h>

namespace korvalen::net {

// The functions of libcurl that the transport calls. The library is loaded the first time an exchange
// starts, so that a run without one (a proxy switch) does not map it with its many libraries.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_free) free = nullptr;
};

// Loads libcurl on first use; throws std::runtime_error with the loader's text when it cannot be loaded or
// lacks a function.
const CurlLibrary& Curl();

}  // namespace korvalen::net
