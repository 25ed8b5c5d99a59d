#pragma once

#include <cstddef>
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

// The most scans a JPEG may have to be printed, as libjpeg-turbo's TurboJPEG API allows when it limits them:
// every scan of a progressive image is decoded over the whole image, so a small file that repeats its scans
// costs minutes of work, and the image library's reader takes in every scan even for the header alone.
inline constexpr std::size_t kMaxJpegScans = 500;

// The start-of-scan segments of a JPEG file up to its end of image, found as a decoder finds them: the walk
// steps over each scan's entropy-coded data to the next marker and over stray bytes between segments. A
// segment that runs past the end of the data ends the count. 0 when `bytes` do not start like a JPEG.
std::size_t CountJpegScans(std::string_view bytes);

// Whether a PDF reader shows the file's own data as the decoder did: a Huffman-coded baseline, extended or
// progressive frame of 8-bit grey or colour samples.
bool EmbedsInPdf(const JpegFrame& frame);

}  // namespace korvalen::render
