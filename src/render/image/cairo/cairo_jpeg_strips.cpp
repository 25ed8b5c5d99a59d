#include "render/image/cairo/cairo_jpeg_strips.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/image/jpeg_markers.h"

namespace korvalen::render {
namespace {

using jpeg::Be16;
using jpeg::Byte;
using jpeg::kEndOfImage;
using jpeg::kFirstRestart;
using jpeg::kRestartInterval;
using jpeg::kStartOfImage;
using jpeg::kStartOfScan;
using jpeg::StandsAlone;
using jpeg::StartsFrame;
constexpr unsigned kMarker = jpeg::kMarkerPrefix;

// One strip taken apart.
struct Strip {
  std::string_view headers;  // every segment after the start of image up to the scan
  size_t height_at = 0;      // where the frame's height is, within `headers`
  unsigned height = 0;
  unsigned width = 0;
  unsigned components = 0;
  unsigned max_h = 1;  // the largest sampling factors
  unsigned max_v = 1;
  std::string_view scan;   // the start-of-scan segment
  std::string_view coded;  // the scan's entropy-coded data, up to the end of image
};

// Reads a Huffman-coded sequential frame of 8-bit samples: its segment is at `at` (after the marker).
bool ReadFrame(std::string_view data, size_t at, size_t length, Strip& strip) {
  if (length < 8 || Byte(data, at + 2) != 8) return false;
  strip.height = Be16(data, at + 3);
  strip.width = Be16(data, at + 5);
  strip.components = Byte(data, at + 7);
  if (strip.components == 0 || length != 8 + 3 * size_t{strip.components}) return false;
  for (unsigned c = 0; c < strip.components; ++c) {
    const unsigned sampling = Byte(data, at + 9 + 3 * c);
    const unsigned h = sampling >> 4, v = sampling & 0x0F;
    if (h == 0 || v == 0 || h > 4 || v > 4) return false;
    strip.max_h = std::max(strip.max_h, h);
    strip.max_v = std::max(strip.max_v, v);
  }
  return true;
}

// The end of the coded data that starts at `at`: the end-of-image marker must end it, with no restart
// marker or other marker before.
std::optional<size_t> CodedEnd(std::string_view data, size_t at) {
  for (;;) {
    at = data.find(static_cast<char>(kMarker), at);
    if (at == std::string_view::npos) return std::nullopt;
    size_t code = at;
    while (code < data.size() && Byte(data, code) == kMarker) ++code;  // fill bytes
    if (code >= data.size()) return std::nullopt;
    if (Byte(data, code) == 0x00) {
      at = code + 1;
      continue;
    }
    if (Byte(data, code) == kEndOfImage) return at;
    return std::nullopt;
  }
}

std::optional<Strip> TakeApart(std::string_view data) {
  if (data.size() < 4 || Byte(data, 0) != kMarker || Byte(data, 1) != kStartOfImage) return std::nullopt;
  Strip strip;
  bool framed = false;
  size_t at = 2;
  for (;;) {
    if (at + 4 > data.size() || Byte(data, at) != kMarker) return std::nullopt;
    const size_t segment = at;
    while (at < data.size() && Byte(data, at) == kMarker) ++at;
    if (at + 3 > data.size()) return std::nullopt;
    const unsigned marker = Byte(data, at++);
    const size_t length = Be16(data, at);
    if (length < 2 || length > data.size() - at) return std::nullopt;
    if (marker == kStartOfScan) {
      // One scan of every component, in the frame's order: an interleaved scan of the whole picture.
      if (!framed || length < 3 || Byte(data, at + 2) != strip.components) return std::nullopt;
      strip.headers = data.substr(2, segment - 2);
      strip.scan = data.substr(segment, at + length - segment);
      const std::optional<size_t> end = CodedEnd(data, at + length);
      if (!end) return std::nullopt;
      strip.coded = data.substr(at + length, *end - (at + length));
      return strip;
    }
    if (marker == 0xC0 || marker == 0xC1) {
      if (framed || !ReadFrame(data, at, length, strip)) return std::nullopt;
      strip.height_at = at + 3 - 2;
      framed = true;
    } else if (StartsFrame(marker) || marker == 0xC8 || marker == kRestartInterval ||
               marker == kStartOfImage || marker == kEndOfImage || StandsAlone(marker)) {
      return std::nullopt;  // other processes, a restart interval of its own, or markers out of place
    }
    at += length;
  }
}

// Equal apart from the frame's height.
bool SameHeaders(const Strip& a, const Strip& b) {
  if (a.headers.size() != b.headers.size() || a.height_at != b.height_at) return false;
  return a.headers.substr(0, a.height_at) == b.headers.substr(0, b.height_at) &&
         a.headers.substr(a.height_at + 2) == b.headers.substr(b.height_at + 2) && a.scan == b.scan;
}

void Append(security::PlainBytes& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendBe16(security::PlainBytes& out, unsigned value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

}  // namespace

std::optional<security::PlainBytes> JoinJpegStrips(std::span<const std::string_view> strips, unsigned width,
                                                   unsigned height, unsigned rows_per_strip) {
  if (strips.empty() || width == 0 || height == 0 || height > 0xFFFF || rows_per_strip == 0)
    return std::nullopt;
  if (strips.size() != (height - 1) / rows_per_strip + 1) return std::nullopt;
  std::vector<Strip> parts;
  for (size_t i = 0; i < strips.size(); ++i) {
    std::optional<Strip> part = TakeApart(strips[i]);
    const unsigned rows = i + 1 < strips.size() ? rows_per_strip : height - rows_per_strip * unsigned(i);
    if (!part || part->width != width || part->height != rows || (i > 0 && !SameHeaders(parts[0], *part)))
      return std::nullopt;
    parts.push_back(*part);
  }
  const Strip& first = parts[0];
  // A scan of one component codes it in blocks of 8 x 8 of its own samples, whatever its sampling factors.
  const unsigned unit_width = first.components == 1 ? 8 : 8 * first.max_h;
  const unsigned unit_height = first.components == 1 ? 8 : 8 * first.max_v;
  if (strips.size() > 1 && rows_per_strip % unit_height != 0) return std::nullopt;
  const uint64_t interval =
      uint64_t{(width + unit_width - 1) / unit_width} * (std::min(rows_per_strip, height) / unit_height);
  if (strips.size() > 1 && (interval == 0 || interval > 0xFFFF)) return std::nullopt;

  security::PlainBytes out;
  out.push_back(static_cast<char>(kMarker));
  out.push_back(static_cast<char>(kStartOfImage));
  const size_t headers_at = out.size();
  Append(out, first.headers);
  out[headers_at + first.height_at] = static_cast<char>(height >> 8);
  out[headers_at + first.height_at + 1] = static_cast<char>(height & 0xFF);
  if (strips.size() > 1) {
    out.push_back(static_cast<char>(kMarker));
    out.push_back(static_cast<char>(kRestartInterval));
    AppendBe16(out, 4);
    AppendBe16(out, static_cast<unsigned>(interval));
  }
  Append(out, first.scan);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      out.push_back(static_cast<char>(kMarker));
      out.push_back(static_cast<char>(kFirstRestart + (i - 1) % 8));
    }
    Append(out, parts[i].coded);
  }
  out.push_back(static_cast<char>(kMarker));
  out.push_back(static_cast<char>(kEndOfImage));
  return out;
}

}  // namespace korvalen::render
