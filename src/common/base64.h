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

// Lenient decoding for texts that passed through hands that add line breaks or drop padding: every character
// outside the alphabet ("=" included) is skipped and missing padding is supplied. A single character left
// over at the end carries fewer than eight bits and is dropped.
std::string Base64DecodeLenient(std::string_view text);

}  // namespace korvalen
