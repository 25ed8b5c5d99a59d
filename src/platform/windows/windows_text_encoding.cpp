#include <windows.h>

#include <stdexcept>

#include "platform/text_encoding.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {

// The system's conversion puts U+FFFD in place of an unpaired surrogate.
std::string Utf8FromUtf16(std::string_view bytes, bool big_endian) {
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    wide[i] = static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  return Narrow(wide);
}

// A NUL byte counts as malformed, as a C string cannot carry it.
bool IsUtf8(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  return bytes.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// Reading without MB_ERR_INVALID_CHARS replaces each bad sequence with U+FFFD; NUL bytes are replaced too.
std::string ValidUtf8(std::string_view bytes) {
  std::string valid = Narrow(Widen(bytes));
  for (std::size_t at; (at = valid.find('\0')) != std::string::npos;) valid.replace(at, 1, "\xEF\xBF\xBD");
  return valid;
}

}  // namespace korvalen::platform
