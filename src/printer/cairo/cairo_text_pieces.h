#pragma once

#include <cstddef>
#include <string_view>

namespace korvalen::printer {

// How far the ink or the advance of one byte of text may reach, in em: wide glyphs, tabs and overhangs
// stay well inside it.
inline constexpr double kMaxEmsPerByte = 4;

// Pango keeps about a hundred bytes for every character of a layout, and measures in ints of 1/1024 pixel,
// so a long text is shaped in pieces of at most this many bytes: short enough that a piece's width stays
// inside pango's range at a font of `em_pixels` device pixels up to about 240 points at 600 dots per inch,
// and never shorter than a few hundred bytes. A line that fits on a page is far shorter.
std::size_t TextPieceBytes(double em_pixels);

// Where the piece of `text` that starts at `start` ends, at most `max_bytes` further: after the last space
// in the piece's second half when there is one, else before the last character that starts a grapheme of
// its own, so that shaping the pieces one by one changes as little as possible. Past `start` while text
// remains; the end of the text when it is no further than `max_bytes`.
std::size_t TextPieceEnd(std::string_view text, std::size_t start, std::size_t max_bytes);

}  // namespace korvalen::printer
