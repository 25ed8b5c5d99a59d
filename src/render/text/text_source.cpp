/*
 * Rewrites a job's bytes as valid UTF-8 in their own buffer and cuts text into lines without
 * copying; the rewrite comes first, since resizing the buffer could leave earlier line views
 * dangling.
 */
#include "render/text/text_source.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/text_encoding.h"

namespace korvalen::render {

namespace {

bool StartsWith(const security::PlainBytes& bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

void Replace(security::PlainBytes& bytes, const std::string& text) {
  bytes.resize(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
}

std::string_view View(const security::PlainBytes& bytes, std::size_t from = 0) {
  return std::string_view(bytes.data() + from, bytes.size() - from);
}

}  // namespace

void NormaliseTextEncoding(security::PlainBytes& bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.erase(bytes.begin(), bytes.begin() + 3);
  } else if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
    Replace(bytes, platform::Utf8FromUtf16(View(bytes, 2), bytes[0] == '\xFE'));
  }
  // Reached by marked and unmarked input alike, so text behind a dropped mark and converted UTF-16
  // are checked too; valid text is left untouched.
  if (platform::IsUtf8(View(bytes))) return;
  Replace(bytes, platform::ValidUtf8(View(bytes)));
}

std::optional<std::string_view> TextLines::Next() {
  if (rest_.empty()) return std::nullopt;
  const std::size_t end = std::min(rest_.find_first_of("\r\n"), rest_.size());
  const std::string_view line = rest_.substr(0, end);
  std::size_t next = end;
  if (next < rest_.size()) {
    ++next;
    // CR LF counts as one break: for "a\r\nb" `end` is 1 and `next` becomes 3, leaving "b".
    // Otherwise an empty line would appear between the two.
    if (rest_[end] == '\r' && next < rest_.size() && rest_[next] == '\n') ++next;
  }
  rest_.remove_prefix(next);
  return line;
}

}  // namespace korvalen::render
