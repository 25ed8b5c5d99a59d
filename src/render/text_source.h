#pragma once

#include <string_view>
#include <vector>

#include "security/plain_bytes.h"

namespace korvalen::render {

// Makes the bytes of a text job file UTF-8 in place: a UTF-8 byte-order mark is dropped, UTF-16 with a
// byte-order mark is converted, and bytes that are not UTF-8 become U+FFFD, so the canvas never sees
// malformed text.
void NormaliseTextEncoding(security::PlainBytes& bytes);

// The lines of a text, each ending at CR, LF or CR LF; a text that ends with a line break has no empty
// line after it. The views point into `text`.
std::vector<std::string_view> SplitTextLines(std::string_view text);

}  // namespace korvalen::render
