#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "security/plain_bytes.h"

namespace korvalen::render {

// The JPEG streams of a picture's strips joined into one JPEG file, no sample decoded or coded again. Each
// strip is a whole stream (tables, a frame of the picture's width, one scan of every component) of
// `rows_per_strip` rows, the last of the rows left. A strip's coded data starts afresh, as coded data does
// after a restart marker, so the file is the first strip's headers with the picture's height, a restart
// interval of one strip, and the strips' coded data with a restart marker between each two.
//
// Nothing when the strips are not of that kind: another frame than a Huffman-coded sequential one of 8-bit
// samples, headers that differ between strips, restart markers or more scans of their own, a strip that does
// not end on a whole row of coding units, or a count of strips that does not fit the picture.
std::optional<security::PlainBytes> JoinJpegStrips(std::span<const std::string_view> strips, unsigned width,
                                                   unsigned height, unsigned rows_per_strip);

}  // namespace korvalen::render
