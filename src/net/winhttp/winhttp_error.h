#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace korvalen::net {

// The system's text for a WinHTTP (or general Win32) error code, with the code: "The operation timed out
// (WinHTTP error 12002)". Falls back to a text of our own when the system has none for it.
std::string WinHttpErrorText(DWORD code);

// Why the system refused the certificate of `host`, from the flags of WinHTTP's secure failure report, in
// the words the other builds use, so that a report reads the same whatever system made it. Empty when the
// flags name no certificate problem.
std::string CertificateProblemText(DWORD flags, std::string_view host);

// The same for the error codes that name one certificate problem directly; empty for any other code.
std::string CertificateErrorText(DWORD code, std::string_view host);

}  // namespace korvalen::net
