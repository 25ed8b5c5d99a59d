#pragma once

#include <string>
#include <string_view>

#include "net/request.h"
#include "net/server_client.h"

namespace korvalen::net {

// The words an attempt log puts between the status and the message of each failed attempt.
struct AttemptLabels {
  std::string_view first = " - Error: ";
  std::string_view tls13 = " (TLS 1.3) - Error: ";
  std::string_view tls12 = " (TLS 1.2) - Error: ";
  std::string_view tls11 = " (TLS 1.1) - Error: ";
  std::string_view tls10 = " (TLS 1.0) - Error: ";
  std::string_view ssl3 = " (SSL3) - Error: ";
  std::string_view ssl2 = " (SSL2) - Error: ";

  std::string_view For(TlsVersions versions) const;
};

// The version report's TLS 1.3 line has no blank before the dash. Report texts are read by people and
// by support tools alike, so the difference is kept.
inline constexpr AttemptLabels kVersionReportLabels{.tls13 = " (TLS 1.3)- Error: "};

struct FallbackResult {
  int status = -1;          // of the attempt that completed; -1 when every attempt raised
  std::string attempt_log;  // one "HTTP Code: ..." line, ended by CR LF, per failed attempt
};

// Performs the request with the first attempt's versions and, only if that raised, at most six more times
// with one ever older version each (TLS 1.3 down to SSL 2.0). The first attempt that gets a response ends
// the sequence, whatever its status, and so does one that the client ended itself (TransferRefused):
// the status then stays -1 and the log ends with that attempt's line.
FallbackResult RequestWithFallback(ServerClient& client, const Request& request,
                                   const AttemptLabels& labels = AttemptLabels{});

}  // namespace korvalen::net
