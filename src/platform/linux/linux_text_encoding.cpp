#include <glib.h>

#include <stdexcept>

#include "platform/linux/linux_glib_handles.h"
#include "platform/text_encoding.h"

namespace korvalen::platform {

std::string Utf8FromUtf16(std::string_view bytes, bool big_endian) {
  GError* failure = nullptr;
  gsize written = 0;
  const std::size_t even = bytes.size() & ~static_cast<std::size_t>(1);
  const GCharPtr text(g_convert_with_fallback(bytes.data(), static_cast<gssize>(even), "UTF-8",
                                              big_endian ? "UTF-16BE" : "UTF-16LE", "\xEF\xBF\xBD", nullptr,
                                              &written, &failure));
  const GErrorPtr error(failure);
  if (text == nullptr) {
    throw std::runtime_error(std::string("The UTF-16 text cannot be read: ") +
                             (error != nullptr ? error->message : "unknown error"));
  }
  return std::string(text.get(), written);
}

bool IsUtf8(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

std::string ValidUtf8(std::string_view bytes) {
  const GCharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid.get();
}

}  // namespace korvalen::platform
