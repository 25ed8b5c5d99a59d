#pragma once

#include <optional>
#include <string_view>

namespace korvalen::render {

// The frame header of a JPEG file, found by walking its marker segments up to the first start-of-frame.
struct JpegFrame {
  unsigned char process = 0;  // the start-of-frame marker: 0xC0 baseline, 0xC1 extended, 0xC2 progressive...
  unsigned precision = 0;     // bits a sample
  unsigned width = 0;
  unsigned height = 0;
  unsigned components = 0;
};

// Nothing when `bytes` does not start like a JPEG or a segment runs past the end before a frame header.
std::optional<JpegFrame> ReadJpegFrame(std::string_view bytes);

// Whether a PDF reader shows the file's own data as the decoder did: a Huffman-coded baseline, extended or
// progressive frame of 8-bit grey or colour samples.
bool EmbedsInPdf(const JpegFrame& frame);

}  // namespace korvalen::render
