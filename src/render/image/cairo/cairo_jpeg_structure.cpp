/*
 * Checks a JPEG file in one pass over its marker segments, without decoding any coded data. The
 * loop at the end cuts the bytes into segments and gives the bodies of table, frame and scan
 * segments to readers, which check them and record what they define in one shared Walk. Order
 * matters: a scan is held against the frame and tables recorded so far, so a table that comes
 * after it does not count for it. The first failed check ends the walk. What only the whole file
 * can show, such as DC data for every component, is judged once the end of image is reached.
 */
#include "render/image/cairo/cairo_jpeg_structure.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <optional>
#include <vector>

#include "render/image/jpeg_markers.h"

namespace korvalen::render {
namespace {

using jpeg::Be16;
using jpeg::Byte;
using jpeg::kEndOfImage;
using jpeg::kFirstRestart;
using jpeg::kLastRestart;
using jpeg::kMarkerPrefix;
using jpeg::kRestartInterval;
using jpeg::kStartOfImage;
using jpeg::kStartOfScan;

constexpr unsigned kQuantisationTables = 0xDB;
constexpr unsigned kHuffmanTables = 0xC4;
constexpr unsigned kComment = 0xFE;
// Slots run from 0 to 3. The bitsets in Walk have this size and throw beyond it, so a slot is
// compared with this before any set or test.
constexpr unsigned kTableSlots = 4;
constexpr unsigned kLastCoefficient = 63;
// Blocks of one interleaved coding unit: the most a sequential scan may hold.
constexpr unsigned kMaxBlocksInUnit = 10;
constexpr unsigned kMaxApproximationBit = 13;

struct Component {
  unsigned id = 0;
  unsigned h = 0;
  unsigned v = 0;
  unsigned quantisation = 0;
  bool dc_coded = false;
};

// What the segments before a scan defined.
struct Walk {
  // A bit is set once its slot has a table and is never cleared: a later table for the same slot
  // replaces the earlier one.
  std::bitset<kTableSlots> quantisation;
  std::bitset<kTableSlots> dc_tables;
  std::bitset<kTableSlots> ac_tables;
  bool framed = false;
  bool progressive = false;
  std::vector<Component> components;
  unsigned scans = 0;
};

bool IsApplicationOrComment(unsigned marker) {
  return (marker >= 0xE0 && marker <= 0xEF) || marker == kComment;
}

// Each table: precision and slot, then 64 values of one or two bytes; the segment holds whole tables only.
bool ReadQuantisation(std::string_view segment, Walk& walk) {
  size_t at = 0;
  while (at < segment.size()) {
    const unsigned precision = Byte(segment, at) >> 4, slot = Byte(segment, at) & 0x0F;
    // 65 bytes for a table of one-byte values, 129 for two-byte ones. A segment of 130 bytes with
    // two one-byte tables moves `at` from 0 to 65 to 130 and ends exactly.
    const size_t size = 1 + 64 * size_t{precision + 1};
    if (precision > 1 || slot >= kTableSlots || size > segment.size() - at) return false;
    walk.quantisation.set(slot);
    at += size;
  }
  return at > 0;
}

// Each table: class and slot, the counts of codes of each length from 1 to 16, then the values.
bool ReadHuffman(std::string_view segment, Walk& walk) {
  size_t at = 0;
  while (at < segment.size()) {
    // The class byte and 16 counts must be there before they are read; this also keeps the
    // subtraction of 17 below from wrapping around.
    if (segment.size() - at < 17) return false;
    const unsigned table_class = Byte(segment, at) >> 4, slot = Byte(segment, at) & 0x0F;
    size_t values = 0;
    for (size_t i = 1; i <= 16; ++i) values += Byte(segment, at + i);
    if (table_class > 1 || slot >= kTableSlots || values == 0 || values > 256 ||
        values > segment.size() - at - 17)
      return false;
    (table_class == 0 ? walk.dc_tables : walk.ac_tables).set(slot);
    at += 17 + values;
  }
  return at > 0;
}

// Huffman-coded DCT frames only (baseline, extended, progressive), of a size given here (not by a later
// line count) and components with sampling factors and tables a decoder takes.
bool ReadFrame(unsigned marker, std::string_view segment, Walk& walk) {
  if (walk.framed || (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || segment.size() < 6) return false;
  const unsigned count = Byte(segment, 5);
  // Three components need exactly 6 + 9 = 15 bytes, so the reads in the loop stay inside the
  // segment.
  if (Byte(segment, 0) != 8 || Be16(segment, 1) == 0 || Be16(segment, 3) == 0 || count == 0 || count > 4 ||
      segment.size() != 6 + 3 * size_t{count})
    return false;
  for (unsigned c = 0; c < count; ++c) {
    Component component;
    component.id = Byte(segment, 6 + 3 * c);
    component.h = Byte(segment, 7 + 3 * c) >> 4;
    component.v = Byte(segment, 7 + 3 * c) & 0x0F;
    component.quantisation = Byte(segment, 8 + 3 * c);
    if (component.h == 0 || component.h > 4 || component.v == 0 || component.v > 4 ||
        component.quantisation >= kTableSlots)
      return false;
    // Scans name components by id, and a lookup stops at the first match, so a second component
    // with the same id could never be reached.
    for (const Component& other : walk.components)
      if (other.id == component.id) return false;
    walk.components.push_back(component);
  }
  walk.framed = true;
  walk.progressive = marker == 0xC2;
  return true;
}

Component* FindComponent(Walk& walk, unsigned id) {
  for (Component& component : walk.components)
    if (component.id == id) return &component;
  return nullptr;
}

// The scan's header against the frame, and the tables it decodes with already defined.
bool ReadScanHeader(std::string_view segment, Walk& walk) {
  if (!walk.framed || segment.empty()) return false;
  const unsigned count = Byte(segment, 0);
  // One byte for the count, two for each component and three for the band and bit positions: 10
  // bytes for three components.
  if (count == 0 || count > 4 || segment.size() != 4 + 2 * size_t{count}) return false;
  const unsigned first = Byte(segment, 1 + 2 * count), last = Byte(segment, 2 + 2 * count);
  const unsigned high = Byte(segment, 3 + 2 * count) >> 4, low = Byte(segment, 3 + 2 * count) & 0x0F;
  const bool dc = first == 0;
  if (walk.progressive) {
    // DC first or refined for any components, or one band of AC coefficients of one component.
    if (first > last || last > kLastCoefficient || (dc && last != 0) || (!dc && count != 1) ||
        high > kMaxApproximationBit || low > kMaxApproximationBit)
      return false;
  } else if (first != 0 || last != kLastCoefficient || high != 0 || low != 0) {
    return false;
  }
  // A refining DC scan (high not 0) sends plain bits without Huffman codes, so its DC slot is not
  // checked. A sequential scan needs both kinds of table.
  const bool uses_dc_table = dc && high == 0;
  const bool uses_ac_table = !walk.progressive || !dc;
  std::vector<Component*> seen;
  unsigned blocks = 0;
  for (unsigned c = 0; c < count; ++c) {
    Component* component = FindComponent(walk, Byte(segment, 1 + 2 * c));
    const unsigned dc_slot = Byte(segment, 2 + 2 * c) >> 4, ac_slot = Byte(segment, 2 + 2 * c) & 0x0F;
    if (component == nullptr || std::find(seen.begin(), seen.end(), component) != seen.end() ||
        !walk.quantisation.test(component->quantisation) ||
        (uses_dc_table && (dc_slot >= kTableSlots || !walk.dc_tables.test(dc_slot))) ||
        (uses_ac_table && (ac_slot >= kTableSlots || !walk.ac_tables.test(ac_slot))))
      return false;
    seen.push_back(component);
    blocks += component->h * component->v;
  }
  // Components of 2x2, 1x1 and 1x1 give 4 + 1 + 1 = 6 blocks. A scan of one component is not
  // interleaved, so its factors do not count here.
  if (count > 1 && blocks > kMaxBlocksInUnit) return false;
  // Marked only after the whole header has passed.
  for (Component* component : seen) component->dc_coded = component->dc_coded || dc;
  ++walk.scans;
  return true;
}

// Where the marker after the coded data starting at `at` is, when there is coded data: stuffed 0xFF bytes
// and restart markers belong to the data.
std::optional<size_t> CodedDataEnd(std::string_view data, size_t at) {
  const size_t start = at;
  for (;;) {
    at = data.find(static_cast<char>(kMarkerPrefix), at);
    if (at == std::string_view::npos) return std::nullopt;
    size_t code = at;
    while (code < data.size() && Byte(data, code) == kMarkerPrefix) ++code;
    if (code >= data.size()) return std::nullopt;
    const unsigned marker = Byte(data, code);
    // FF 00 and FF D0 to FF D7 are passed over; FF D9 ends the data. The position returned is that
    // of the first FF, before any fill bytes, so the caller's loop can read the marker from there.
    if (marker != 0x00 && (marker < kFirstRestart || marker > kLastRestart))
      return at > start ? std::optional<size_t>(at) : std::nullopt;
    at = code + 1;
  }
}

}  // namespace

bool HasWholeJpegStructure(std::string_view bytes) {
  if (bytes.size() < 4 || Byte(bytes, 0) != kMarkerPrefix || Byte(bytes, 1) != kStartOfImage) return false;
  Walk walk;
  size_t at = 2;
  for (;;) {
    if (at >= bytes.size() || Byte(bytes, at) != kMarkerPrefix) return false;
    while (at < bytes.size() && Byte(bytes, at) == kMarkerPrefix) ++at;  // fill bytes
    if (at >= bytes.size()) return false;
    const unsigned marker = Byte(bytes, at++);
    // This marker has no length field, so the loop ends before one is read. Bytes after it are not
    // looked at.
    if (marker == kEndOfImage) break;
    if (at + 2 > bytes.size()) return false;
    const size_t length = Be16(bytes, at);
    // The length counts its own two bytes, so 2 means an empty body and anything less would wrap
    // around in the subtraction below.
    if (length < 2 || length > bytes.size() - at) return false;
    const std::string_view segment = bytes.substr(at + 2, length - 2);
    // Moved on before the segment is read, because a scan's coded data starts right here.
    at += length;
    bool read = true;
    if (marker == kQuantisationTables) {
      read = ReadQuantisation(segment, walk);
    } else if (marker == kHuffmanTables) {
      read = ReadHuffman(segment, walk);
    } else if (marker == kRestartInterval) {
      // The interval itself is not kept: the search for the end of coded data skips restart
      // markers wherever they stand.
      read = segment.size() == 2;
    } else if (marker == kStartOfScan) {
      const std::optional<size_t> end = CodedDataEnd(bytes, at);
      read = ReadScanHeader(segment, walk) && end.has_value();
      if (read) at = *end;
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC) {
      read = ReadFrame(marker, segment, walk);
    } else {
      // Any other marker fails the file, among them a second start of image or a restart marker
      // outside coded data.
      read = IsApplicationOrComment(marker);
    }
    if (!read) return false;
  }
  // Without a frame no scan is accepted, so this also refuses a file with no components, which the
  // loop below would let through.
  if (walk.scans == 0) return false;
  for (const Component& component : walk.components)
    if (!component.dc_coded) return false;
  return true;
}

}  // namespace korvalen::render
