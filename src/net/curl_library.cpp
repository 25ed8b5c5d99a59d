/*
 * Loads libcurl at run time and fills a table of function pointers by symbol name. The first call
 * of Curl() runs Load(), and later calls return the same table.
 */
#include "net/curl_library.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/dynamic_library.h"

namespace korvalen::net {
namespace {

constexpr char kCurlFile[] = "libcurl.so.4";

struct LoadedCurl {
  platform::DynamicLibrary library;
  CurlLibrary functions;
};

// Function is deduced from the table field, so the cast takes the type of that field. The compiler
// cannot check that the name belongs to it: each text and field below must be paired by hand.
template <typename Function>
void Resolve(const platform::DynamicLibrary& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library.Symbol(name));
  if (function == nullptr)
    throw std::runtime_error("Symbol \"" + std::string(name) + "\" was not found in " + kCurlFile);
}

std::unique_ptr<LoadedCurl> Load() {
  auto loaded = std::make_unique<LoadedCurl>();
  // libcurl's global state (TLS back end, name resolver) stays set up for the rest of the process.
  loaded->library = platform::DynamicLibrary::System(kCurlFile, /*keep_mapped=*/true);
  const platform::DynamicLibrary& library = loaded->library;
  CurlLibrary& curl = loaded->functions;
  Resolve(library, "curl_easy_init", curl.easy_init);
  Resolve(library, "curl_easy_cleanup", curl.easy_cleanup);
  Resolve(library, "curl_easy_setopt", curl.easy_setopt);
  Resolve(library, "curl_easy_getinfo", curl.easy_getinfo);
  Resolve(library, "curl_easy_perform", curl.easy_perform);
  Resolve(library, "curl_easy_strerror", curl.easy_strerror);
  Resolve(library, "curl_slist_append", curl.slist_append);
  Resolve(library, "curl_slist_free_all", curl.slist_free_all);
  Resolve(library, "curl_url", curl.url);
  Resolve(library, "curl_url_cleanup", curl.url_cleanup);
  Resolve(library, "curl_url_get", curl.url_get);
  Resolve(library, "curl_url_set", curl.url_set);
  Resolve(library, "curl_free", curl.free);
  return loaded;
}

}  // namespace

const CurlLibrary& Curl() {
  // The language runs this initialisation once, even with several threads calling. When Load()
  // throws, nothing is kept and the next call tries again.
  static const std::unique_ptr<LoadedCurl> loaded = Load();
  return loaded->functions;
}

}  // namespace korvalen::net
