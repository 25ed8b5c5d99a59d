#include "security/bcrypt/bcrypt_error.h"

#include <cstdio>
#include <cwctype>

#include "platform/windows/windows_wide_text.h"

namespace korvalen::security {
namespace {

// ntdll's message table holds the texts of NTSTATUS values; some begin with a "{Title}" line and most end
// with a full stop, neither of which fits inside a sentence of ours.
std::wstring SystemText(NTSTATUS status) {
  wchar_t text[512];
  const DWORD size =
      FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     GetModuleHandleW(L"ntdll.dll"), static_cast<DWORD>(status), 0, text, 512, nullptr);
  std::wstring_view found(text, size);
  if (found.starts_with(L'{')) {
    const std::size_t end = found.find(L'}');
    if (end != std::wstring_view::npos &&
        found.find_first_not_of(L" \r\n", end + 1) != std::wstring_view::npos)
      found.remove_prefix(end + 1);
  }
  std::wstring clean;
  for (wchar_t c : found) {
    const bool space = std::iswspace(static_cast<wint_t>(c)) != 0;
    if (space && (clean.empty() || clean.back() == L' ')) continue;
    clean.push_back(space ? L' ' : c);
  }
  while (!clean.empty() && (clean.back() == L' ' || clean.back() == L'.')) clean.pop_back();
  return clean;
}

}  // namespace

std::string WithNtStatusReason(std::string_view what, NTSTATUS status) {
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
  const std::wstring text = SystemText(status);
  std::string message(what);
  message += ": ";
  message += text.empty() ? std::string("NTSTATUS ") + number : platform::Narrow(text) + " (" + number + ")";
  return message;
}

}  // namespace korvalen::security
