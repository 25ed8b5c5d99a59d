#include "net/curl/curl_certificate_checks.h"

#include <cstdlib>

#include "net/curl/curl_option.h"

namespace korvalen::net {
namespace {

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

void RequireValidCertificates(CURL* handle) {
  SetCurlOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  SetCurlOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl is built with its own paths to the system store and does not read OpenSSL's variables.
  if (const char* file = NonEmptyEnv("SSL_CERT_FILE")) SetCurlOption(handle, CURLOPT_CAINFO, file);
  if (const char* folder = NonEmptyEnv("SSL_CERT_DIR")) SetCurlOption(handle, CURLOPT_CAPATH, folder);
}

}  // namespace korvalen::net
