#pragma once

#include <array>
#include <string_view>

namespace korvalen::net {

// The protocol versions one attempt allows.
enum class TlsVersions {
  kLibraryDefault,  // whatever the TLS library and the system policy offer
  kTls10To13,
  kOnlyTls13,
  kOnlyTls12,
  kOnlyTls11,
  kOnlyTls10,
  kOnlySsl3,
  kOnlySsl2,
};

// The attempts after a first attempt that raised, in order: ever older versions, one at a time.
inline constexpr std::array<TlsVersions, 6> kFallbackVersions = {
    TlsVersions::kOnlyTls13, TlsVersions::kOnlyTls12, TlsVersions::kOnlyTls11,
    TlsVersions::kOnlyTls10, TlsVersions::kOnlySsl3,  TlsVersions::kOnlySsl2,
};

// Whether the TLS library can offer these versions at all. SSL 3.0 and 2.0 are gone from OpenSSL 3.
bool IsOffered(TlsVersions versions);

// The name of the one version an attempt allows, for messages ("TLS 1.2", "SSL 3.0").
std::string_view VersionName(TlsVersions versions);

}  // namespace korvalen::net
