/*
 * Finds a ZIP archive's declared member count by searching the end of the file backwards for the
 * end record, and follows the locator to the 64-bit record when the 16-bit count is full. Each
 * offset and length is checked against the bytes really read before a field is decoded.
 */
#include "jobs/zip_member_count.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

namespace korvalen::jobs {
namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kEnd64Size = 56;
constexpr size_t kMaxComment = 65535;

// Reads a little-endian number from its last byte down: the bytes 34 12 give 0x1234. The caller
// makes sure that at + width lies within bytes.
uint64_t Little(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// `length` bytes at `offset`, or fewer when the file ends first.
std::string ReadAt(std::ifstream& file, uint64_t offset, size_t length) {
  std::string bytes(length, '\0');
  // After a read that ran past the end, seekg would fail until the stream's state is cleared.
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

}  // namespace

std::optional<uint64_t> DeclaredMemberCount(const std::filesystem::path& zip) {
  std::ifstream file(zip, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const std::streamoff end = file.tellg();
  if (end < static_cast<std::streamoff>(kEndRecordSize)) return std::nullopt;
  const uint64_t size = static_cast<uint64_t>(end);
  const size_t tail_length = static_cast<size_t>(std::min<uint64_t>(size, kEndRecordSize + kMaxComment));
  const uint64_t tail_start = size - tail_length;
  const std::string tail = ReadAt(file, tail_start, tail_length);
  if (tail.size() != tail_length) return std::nullopt;

  // The end record is the last one whose comment reaches exactly to the end of the file.
  for (size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;
    // The signature may also occur inside a comment, so the lengths must add up: in a 100-byte
    // file without a comment, 78 + 22 + 0 = 100.
    if (at + kEndRecordSize + Little(tail, at + 20, 2) != tail.size()) continue;
    const uint64_t count = Little(tail, at + 10, 2);
    if (count != 0xFFFF) return count;
    // The 64-bit end record, found through the locator just before the end record.
    if (at < kLocatorSize || tail.compare(at - kLocatorSize, 4, "PK\x06\x07") != 0) return std::nullopt;
    const uint64_t end64_at = Little(tail, at - kLocatorSize + 8, 8);
    // The first test keeps the subtraction from wrapping when the offset lies beyond the file.
    if (end64_at > size || size - end64_at < kEnd64Size) return std::nullopt;
    const std::string end64 = ReadAt(file, end64_at, kEnd64Size);
    if (end64.size() != kEnd64Size || end64.compare(0, 4, "PK\x06\x06") != 0) return std::nullopt;
    return Little(end64, 32, 8);
  }
  return std::nullopt;
}

}  // namespace korvalen::jobs
