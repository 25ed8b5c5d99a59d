/*
 * Turns UTF-16 bytes of either order into UTF-8, and checks or repairs UTF-8 through GLib. Text
 * that cannot be decoded is replaced, not refused.
 */
#include <glib.h>

#include <stdexcept>

#include "platform/linux/linux_glib_handles.h"
#include "platform/text_encoding.h"

namespace korvalen::platform {

std::string Utf8FromUtf16(std::string_view bytes, bool big_endian) {
  // By hand rather than through iconv, which refuses a surrogate without its pair instead of replacing it.
  const auto unit_at = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  };
  constexpr char32_t kReplacement = 0xFFFD;
  std::string text;
  // Enough for the worst case: a two-byte unit becomes at most three bytes, a four-byte pair
  // becomes four.
  text.reserve(bytes.size() + bytes.size() / 2);
  // An odd last byte is dropped.
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t code = unit_at(2 * i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit_at(2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of `i` skips
        // the low half.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Pairs are joined by now, so a value still in this range is a surrogate alone.
    if (code >= 0xD800 && code <= 0xDFFF) code = kReplacement;
    char encoded[6];
    text.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(code), encoded)));
  }
  return text;
}

bool IsUtf8(std::string_view bytes) {
  // The length is passed because a string_view need not end in NUL; a NUL inside makes the text
  // invalid.
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

std::string ValidUtf8(std::string_view bytes) {
  const GCharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid.get();
}

}  // namespace korvalen::platform
