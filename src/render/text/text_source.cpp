#include "render/text/text_source.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/glib_handles.h"

namespace korvalen::render {

namespace {

bool StartsWith(const security::PlainBytes& bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

void Replace(security::PlainBytes& bytes, const char* text, std::size_t length) {
  bytes.resize(length);
  if (length > 0) std::memcpy(bytes.data(), text, length);
}

void ConvertFromUtf16(security::PlainBytes& bytes, const char* charset) {
  GError* failure = nullptr;
  gsize written = 0;
  const std::size_t even = (bytes.size() - 2) & ~static_cast<std::size_t>(1);
  const platform::GCharPtr text(g_convert_with_fallback(bytes.data() + 2, static_cast<gssize>(even), "UTF-8",
                                                        charset, "\xEF\xBF\xBD", nullptr, &written,
                                                        &failure));
  const platform::GErrorPtr error(failure);
  if (text == nullptr) {
    throw std::runtime_error(std::string("The UTF-16 text cannot be read: ") +
                             (error != nullptr ? error->message : "unknown error"));
  }
  Replace(bytes, text.get(), written);
}

}  // namespace

void NormaliseTextEncoding(security::PlainBytes& bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.erase(bytes.begin(), bytes.begin() + 3);
  } else if (StartsWith(bytes, "\xFF\xFE")) {
    ConvertFromUtf16(bytes, "UTF-16LE");
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    ConvertFromUtf16(bytes, "UTF-16BE");
  }
  if (g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return;
  const platform::GCharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  Replace(bytes, valid.get(), std::strlen(valid.get()));
}

std::optional<std::string_view> TextLines::Next() {
  if (rest_.empty()) return std::nullopt;
  const std::size_t end = std::min(rest_.find_first_of("\r\n"), rest_.size());
  const std::string_view line = rest_.substr(0, end);
  std::size_t next = end;
  if (next < rest_.size()) {
    ++next;
    if (rest_[end] == '\r' && next < rest_.size() && rest_[next] == '\n') ++next;
  }
  rest_.remove_prefix(next);
  return line;
}

}  // namespace korvalen::render
