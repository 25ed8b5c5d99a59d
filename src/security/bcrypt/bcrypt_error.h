#pragma once

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <string>
#include <string_view>

namespace korvalen::security {

// `what` followed by the system's text for the status a BCrypt call returned (": " + text + " (0x...)"),
// or by the bare number when the system has no text for it.
std::string WithNtStatusReason(std::string_view what, NTSTATUS status);

}  // namespace korvalen::security
