/*
 * Converts bytes to base64 text and back, with a strict and a lenient decoder. Encoding indexes
 * kAlphabet with groups of six bits, and both decoders look characters up in kDecode, the reverse
 * table built from it at compile time.
 */
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace korvalen {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  // -1 marks a byte outside the alphabet, which cannot clash with the real values 0 to 63.
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v =
        uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(v >> shift) & 63]);
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Absent bytes count as zero bits. The single byte "M" (0x4D) gives the indexes 19 and 16,
    // hence "TQ==".
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c == '=' && last && k >= 2) {
        ++pad;
        // Padding still shifts v, so the real bytes end up in the same positions as in a full
        // group.
        v <<= 6;
        continue;
      }
      // Refuses a character after padding, as in "TQ=A"; a "=" in any other place fails too,
      // because its table value is -1.
      if (pad > 0 || kDecode[c] < 0) return std::nullopt;
      v = v << 6 | uint32_t(kDecode[c]);
    }
    // Bits under the padding must be zero, or two texts would decode to the same bytes.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(char(v >> 16));
    if (pad < 2) out.push_back(char(v >> 8 & 0xFF));
    if (pad < 1) out.push_back(char(v & 0xFF));
  }
  return out;
}

std::string Base64DecodeLenient(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int held = 0;
  for (char ch : text) {
    int8_t value = kDecode[static_cast<unsigned char>(ch)];
    if (value < 0) continue;
    // At most 6 unwritten bits are held before a character is added, so the 24-bit mask drops only
    // bits that were already written out.
    bits = (bits << 6 | uint32_t(value)) & 0xFFFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(char(bits >> held & 0xFF));
    }
  }
  return out;
}

}  // namespace korvalen
