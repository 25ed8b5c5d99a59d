#include "render/image/jpeg_frame.h"

#include <cstddef>

#include "render/image/jpeg_markers.h"

namespace korvalen::render {
namespace {

using jpeg::Be16;
using jpeg::Byte;
using jpeg::kEndOfImage;
using jpeg::kMarkerPrefix;
using jpeg::kStartOfImage;
using jpeg::kStartOfScan;
using jpeg::StandsAlone;
using jpeg::StartsFrame;

constexpr size_t kFrameHeaderLength = 8;  // length, precision, height, width, component count

bool StartsImage(std::string_view bytes) {
  return bytes.size() >= 2 && Byte(bytes, 0) == kMarkerPrefix && Byte(bytes, 1) == kStartOfImage;
}

// Where the code of the next marker is, searching from `at` as a decoder does: bytes other than 0xFF are
// skipped, so are runs of 0xFF fill bytes and a 0xFF that stands for data (followed by 0x00). This steps
// over a scan's entropy-coded data too, up to a restart marker or the marker after the scan. npos when the
// data ends first.
size_t NextMarkerCode(std::string_view data, size_t at) {
  for (;;) {
    at = data.find(static_cast<char>(kMarkerPrefix), at);
    if (at == std::string_view::npos) return at;
    while (at < data.size() && Byte(data, at) == kMarkerPrefix) ++at;
    if (at >= data.size()) return std::string_view::npos;
    if (Byte(data, at) != 0x00) return at;
    ++at;
  }
}

}  // namespace

std::optional<JpegFrame> ReadJpegFrame(std::string_view bytes) {
  if (!StartsImage(bytes)) return {};
  size_t at = 2;
  while (at < bytes.size()) {
    if (Byte(bytes, at) != kMarkerPrefix) return {};
    while (at < bytes.size() && Byte(bytes, at) == kMarkerPrefix) ++at;  // fill bytes
    if (at >= bytes.size()) return {};
    const unsigned marker = Byte(bytes, at++);
    if (StandsAlone(marker)) continue;
    if (marker == kEndOfImage || marker == kStartOfScan || at + 2 > bytes.size()) return {};
    const size_t length = Be16(bytes, at);
    if (length < 2 || length > bytes.size() - at) return {};
    if (StartsFrame(marker)) {
      if (length < kFrameHeaderLength) return {};
      JpegFrame frame;
      frame.process = static_cast<unsigned char>(marker);
      frame.precision = Byte(bytes, at + 2);
      frame.height = Be16(bytes, at + 3);
      frame.width = Be16(bytes, at + 5);
      frame.components = Byte(bytes, at + 7);
      return frame;
    }
    at += length;
  }
  return {};
}

// Segment lengths are followed as the decoder follows them; the one of a scan header it checks against the
// header's component count and stops at a mismatch, so nothing skipped here is a scan it decodes.
std::size_t CountJpegScans(std::string_view bytes) {
  if (!StartsImage(bytes)) return 0;
  std::size_t scans = 0;
  size_t at = 2;
  for (;;) {
    at = NextMarkerCode(bytes, at);
    if (at == std::string_view::npos) return scans;
    const unsigned marker = Byte(bytes, at++);
    if (marker == kEndOfImage) return scans;
    if (StandsAlone(marker)) continue;
    if (at + 2 > bytes.size()) return scans;
    const size_t length = Be16(bytes, at);
    if (length < 2 || length > bytes.size() - at) return scans;
    at += length;
    if (marker == kStartOfScan) ++scans;
  }
}

bool EmbedsInPdf(const JpegFrame& frame) {
  const bool huffman_dct = frame.process == 0xC0 || frame.process == 0xC1 || frame.process == 0xC2;
  return huffman_dct && frame.precision == 8 && (frame.components == 1 || frame.components == 3);
}

}  // namespace korvalen::render
