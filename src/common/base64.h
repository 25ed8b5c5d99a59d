#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvalen {

// Standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Strict decoding: nullopt unless the text is canonical base64 (length a multiple of four, padding only at
// the end).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace korvalen
