/*
 * Makes the sort key with LCMapStringEx, called once for the size and once to fill the buffer.
 */
#include <windows.h>

#include "platform/collation.h"
#include "platform/wide_text_windows.h"

namespace korvalen::platform {

std::string CaseInsensitiveSortKey(std::string_view text) {
  const std::wstring wide = Widen(text);
  // LCMapStringEx fails on a length of 0, so an empty name gets its empty key here.
  if (wide.empty()) return {};
  constexpr DWORD kFlags = LCMAP_SORTKEY | LINGUISTIC_IGNORECASE;
  const int size = static_cast<int>(wide.size());
  // With LCMAP_SORTKEY the size counts bytes, not wide characters; 0 means failure and leaves the
  // key empty.
  const int needed =
      ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide.data(), size, nullptr, 0, nullptr, nullptr, 0);
  std::string key(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0)
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide.data(), size, reinterpret_cast<LPWSTR>(key.data()),
                    needed, nullptr, nullptr, 0);
  return key;
}

}  // namespace korvalen::platform
