#pragma once

#include <optional>
#include <string_view>

#include "security/plain_bytes.h"

namespace korvalen::render {

// Makes the bytes of a text job file UTF-8 in place: a UTF-8 byte-order mark is dropped, UTF-16 with a
// byte-order mark is converted, and bytes that are not UTF-8 become U+FFFD, so the canvas never sees
// malformed text.
void NormaliseTextEncoding(security::PlainBytes& bytes);

// The lines of a text, one at a time, each ending at CR, LF or CR LF; a text that ends with a line break has
// no empty line after it. The views point into the text.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}

  // The next line, nothing after the last.
  std::optional<std::string_view> Next();

 private:
  std::string_view rest_;
};

}  // namespace korvalen::render
