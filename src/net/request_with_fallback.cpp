#include "net/request_with_fallback.h"

#include <exception>

namespace korvalen::net {
namespace {

void LogFailure(std::string_view label, const std::exception& error, FallbackResult& result) {
  result.status = -1;
  result.attempt_log +=
      "HTTP Code: " + std::to_string(result.status) + std::string(label) + error.what() + "\r\n";
}

// One attempt; a raise is logged and leaves the status at -1. Returns whether the sequence ends: the
// request got an answer, or the client refused the answer itself, which no other version changes.
bool Attempt(ServerClient& client, const Request& request, TlsVersions versions, std::string_view label,
             FallbackResult& result) {
  try {
    result.status = client.Perform(request, versions);
    return true;
  } catch (const TransferRefused& error) {
    LogFailure(label, error, result);
    return true;
  } catch (const std::exception& error) {
    LogFailure(label, error, result);
    return false;
  }
}

}  // namespace

std::string_view AttemptLabels::For(TlsVersions versions) const {
  switch (versions) {
    case TlsVersions::kOnlyTls13:
      return tls13;
    case TlsVersions::kOnlyTls12:
      return tls12;
    case TlsVersions::kOnlyTls11:
      return tls11;
    case TlsVersions::kOnlyTls10:
      return tls10;
    case TlsVersions::kOnlySsl3:
      return ssl3;
    case TlsVersions::kOnlySsl2:
      return ssl2;
    case TlsVersions::kLibraryDefault:
    case TlsVersions::kTls10To13:
      break;
  }
  return first;
}

FallbackResult RequestWithFallback(ServerClient& client, const Request& request,
                                   const AttemptLabels& labels) {
  FallbackResult result;
  const TlsVersions first = client.FirstAttemptVersions();
  if (Attempt(client, request, first, labels.For(first), result)) return result;
  for (TlsVersions versions : kFallbackVersions)
    if (Attempt(client, request, versions, labels.For(versions), result)) return result;
  return result;
}

}  // namespace korvalen::net
