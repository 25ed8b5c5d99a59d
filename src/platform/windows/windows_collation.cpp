/*
 * Turns UTF-8 text into byte strings that can be compared directly. One key follows the user's
 * locale for ordering, the other folds case for file names independently of the locale; both widen
 * the text first and give an empty key for empty text.
 */
#include <windows.h>

#include "platform/collation.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {

std::string CaseInsensitiveSortKey(std::string_view text) {
  const std::wstring wide = Widen(text);
  if (wide.empty()) return {};
  constexpr DWORD kFlags = LCMAP_SORTKEY | LINGUISTIC_IGNORECASE;
  const int size = static_cast<int>(wide.size());
  // With LCMAP_SORTKEY the size is counted in bytes, not characters, so the first call's result
  // sizes the std::string directly. A failed measurement gives an empty key.
  const int needed =
      ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide.data(), size, nullptr, 0, nullptr, nullptr, 0);
  std::string key(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0)
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide.data(), size, reinterpret_cast<LPWSTR>(key.data()),
                    needed, nullptr, nullptr, 0);
  return key;
}

std::string FileNameCaseKey(std::string_view name) {
  std::wstring wide = Widen(name);
  if (wide.empty()) return {};
  // The invariant upper case maps one UTF-16 unit to one, as the file systems' table does.
  const int size = static_cast<int>(wide.size());
  std::wstring upper(wide.size(), L'\0');
  // Any result other than the full length means the mapping failed, and the name is then returned
  // with its case unchanged.
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), size, nullptr,
                      nullptr, 0) != size)
    return Narrow(wide);
  return Narrow(upper);
}

}  // namespace korvalen::platform
