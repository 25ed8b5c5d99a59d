#pragma once

#include <curl/curl.h>

namespace korvalen::net {

// Every libcurl function the transport calls: one row each.
#define KORVALEN_CURL_FUNCTIONS(X) \
  X(curl_easy_init)                \
  X(curl_easy_cleanup)             \
  X(curl_easy_setopt)              \
  X(curl_easy_getinfo)             \
  X(curl_easy_perform)             \
  X(curl_easy_strerror)            \
  X(curl_slist_append)             \
  X(curl_slist_free_all)           \
  X(curl_url)                      \
  X(curl_url_cleanup)              \
  X(curl_url_get)                  \
  X(curl_url_set)                  \
  X(curl_free)

// The functions of libcurl, each with the signature of its declaration. The library is loaded the first
// time an exchange starts, so that a run without one (a proxy switch) does not map it with its many
// libraries.
struct CurlLibrary {
#define KORVALEN_CURL_FUNCTION(name) decltype(&::name) name = nullptr;
  KORVALEN_CURL_FUNCTIONS(KORVALEN_CURL_FUNCTION)
#undef KORVALEN_CURL_FUNCTION
};

// libcurl's headers may define curl_easy_setopt and curl_easy_getinfo as type-checking macros: call those two
// as (Curl().curl_easy_setopt)(...), which the macros leave alone.
//
// Loads libcurl on first use; throws std::runtime_error with the loader's text when it cannot be loaded or
// lacks a function.
const CurlLibrary& Curl();

}  // namespace korvalen::net
