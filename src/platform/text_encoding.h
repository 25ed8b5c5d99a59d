#pragma once

#include <string>
#include <string_view>

namespace korvalen::platform {

// UTF-8 of UTF-16 bytes in the given byte order; an odd last byte is dropped, and a surrogate without its
// pair becomes U+FFFD. Throws std::runtime_error when the system cannot convert at all.
std::string Utf8FromUtf16(std::string_view bytes, bool big_endian);

// Whether the bytes are UTF-8 without a NUL byte.
bool IsUtf8(std::string_view bytes);

// The bytes with every sequence that is not UTF-8, and every NUL byte, replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

}  // namespace korvalen::platform
