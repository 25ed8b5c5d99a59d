#include "net/curl/curl_library.h"

#include <memory>

#include "platform/dynamic_library.h"
#include "platform/entry_point_binding.h"

namespace korvalen::net {
namespace {

constexpr char kCurlFile[] = "libcurl.so.4";
using CurlBinding = platform::EntryPointBinding<kCurlFile>;

struct LoadedCurl {
  platform::DynamicLibrary library;
  CurlLibrary functions;
};

std::unique_ptr<LoadedCurl> Load() {
  auto loaded = std::make_unique<LoadedCurl>();
  // libcurl's global state (TLS back end, name resolver) stays set up for the rest of the process.
  loaded->library = platform::DynamicLibrary::System(kCurlFile, /*keep_mapped=*/true);
#define KORVALEN_RESOLVE_CURL_FUNCTION(name) \
  CurlBinding::Resolve(loaded->library, #name, loaded->functions.name);
  KORVALEN_CURL_FUNCTIONS(KORVALEN_RESOLVE_CURL_FUNCTION)
#undef KORVALEN_RESOLVE_CURL_FUNCTION
  return loaded;
}

}  // namespace

const CurlLibrary& Curl() {
  static const std::unique_ptr<LoadedCurl> loaded = Load();
  return loaded->functions;
}

}  // namespace korvalen::net
