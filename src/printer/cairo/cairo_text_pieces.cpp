#include "printer/cairo/cairo_text_pieces.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <climits>

namespace korvalen::printer {
namespace {

constexpr std::size_t kLongestPiece = 4096;
constexpr std::size_t kShortestPiece = 256;
// How far back a piece's end may move to find a better place; beyond it any character boundary does.
constexpr std::size_t kLookBack = 64;

bool ContinuesSequence(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Characters that shape together with the one before them: combining marks (variation selectors among
// them), joiners, emoji modifiers and tags.
bool JoinsPrevious(gunichar c) {
  return g_unichar_ismark(c) || c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

bool StartsGrapheme(std::string_view text, std::size_t at) {
  if (ContinuesSequence(text[at])) return false;
  const gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return true;
  if (JoinsPrevious(c)) return false;
  // After a joiner the next character belongs to the same grapheme too.
  return !(at >= 3 && text.substr(at - 3, 3) == "\xE2\x80\x8D");
}

}  // namespace

std::size_t TextPieceBytes(double em_pixels) {
  const double widest_byte = kMaxEmsPerByte * em_pixels * PANGO_SCALE;
  if (!(widest_byte >= 1)) return kLongestPiece;
  const double fitting = INT_MAX / widest_byte;
  return static_cast<std::size_t>(std::clamp(fitting, double{kShortestPiece}, double{kLongestPiece}));
}

std::size_t TextPieceEnd(std::string_view text, std::size_t start, std::size_t max_bytes) {
  if (text.size() - start <= max_bytes) return text.size();
  const std::size_t end = start + std::max<std::size_t>(max_bytes, 1);
  const std::size_t half = start + max_bytes / 2;
  const std::size_t space = text.substr(half, end - half).rfind(' ');
  if (space != std::string_view::npos) return half + space + 1;
  const std::size_t lowest = end - std::min(end - start - 1, kLookBack);
  for (std::size_t at = end; at > lowest; --at) {
    if (StartsGrapheme(text, at)) return at;
  }
  // A run of joining characters longer than the look-back: any character boundary will do.
  for (std::size_t at = end; at > start + 1; --at) {
    if (!ContinuesSequence(text[at])) return at;
  }
  return end;
}

}  // namespace korvalen::printer
