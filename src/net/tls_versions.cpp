/*
 * Tells which version choices can be attempted and what messages call them. Perform in the client
 * uses both to refuse an SSL-only https attempt before connecting.
 */
#include "net/tls_versions.h"

namespace korvalen::net {

bool IsOffered(TlsVersions versions) {
  return versions != TlsVersions::kOnlySsl3 && versions != TlsVersions::kOnlySsl2;
}

std::string_view VersionName(TlsVersions versions) {
  // Without a default label, compilers can warn when a new enumerator has no name here.
  switch (versions) {
    case TlsVersions::kLibraryDefault:
      return "the default versions";
    case TlsVersions::kTls10To13:
      return "TLS 1.0 to 1.3";
    case TlsVersions::kOnlyTls13:
      return "TLS 1.3";
    case TlsVersions::kOnlyTls12:
      return "TLS 1.2";
    case TlsVersions::kOnlyTls11:
      return "TLS 1.1";
    case TlsVersions::kOnlyTls10:
      return "TLS 1.0";
    case TlsVersions::kOnlySsl3:
      return "SSL 3.0";
    case TlsVersions::kOnlySsl2:
      return "SSL 2.0";
  }
  return "";
}

}  // namespace korvalen::net
