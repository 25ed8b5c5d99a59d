/*
 * Makes misleading or damaged PNG and TIFF files for tests by patching the bytes of sound ones,
 * and writes one plain many-page TIFF through libtiff. Each patcher takes its input as a copy,
 * overwrites bytes in place and returns it at the same length, so that offsets elsewhere in the
 * file still hold. The directory patchers start from the offset in the TIFF header and step over
 * 12-byte entries. Offsets are read and written through at(), so input too short for them throws
 * instead of touching memory outside the string.
 */
#include "support/forged_images.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "common/unique_handle.h"

namespace korvalen::test {
namespace {

// Goes from the highest byte down, so the bytes 78 56 34 12 give 0x12345678. The cast to unsigned
// char keeps a byte of 0x80 or more from being sign-extended over the others.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                               static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

// Writes only the low `size` bytes of `value`, lowest first: 4 with size 2 becomes 04 00, and the
// bytes after it keep what they had.
void PutLe(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

// Where the entry of `tag` is in the first directory.
size_t FirstDirectoryEntry(const std::string& tiff, uint16_t tag) {
  const uint32_t directory = Le32(tiff, 4);
  const size_t entries = Le16(tiff, directory);
  for (size_t i = 0; i < entries; ++i) {
    // A directory is a two-byte count followed by its entries, each starting with its tag. For a
    // directory at 8, the second entry is at 8 + 2 + 12 = 22.
    const size_t entry = directory + 2 + i * 12;
    if (Le16(tiff, entry) == tag) return entry;
  }
  throw std::runtime_error("the first directory has no field " + std::to_string(tag));
}

}  // namespace

std::string PngClaiming(std::string png, uint32_t width, uint32_t height) {
  // The 8-byte signature and the first chunk's length and type come before the width at 16 and the
  // height at 20, both with the highest byte first.
  for (int i = 0; i < 4; ++i) {
    png.at(16 + i) = static_cast<char>(width >> (24 - 8 * i));
    png.at(20 + i) = static_cast<char>(height >> (24 - 8 * i));
  }
  // The checksum covers the chunk's type and its 13 data bytes, 4 + 13 = 17 from offset 12, so it
  // is stored at 29. It has to be computed after the new size is in place.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  for (int i = 0; i < 4; ++i) png.at(29 + i) = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

void WriteTinyPages(const std::filesystem::path& path, int count) {
  const UniqueHandle<TIFF, TIFFClose> tiff(TIFFOpen(path.c_str(), "w"));
  if (tiff == nullptr) throw std::runtime_error("cannot write " + path.string());
  for (int page = 0; page < count; ++page) {
    // TIFFWriteDirectory below ends the page and starts an empty directory, so the fields have to
    // be set again for each page.
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 1);
    unsigned char pixel = 0x40;
    if (TIFFWriteScanline(tiff.get(), &pixel, 0, 0) != 1 || TIFFWriteDirectory(tiff.get()) != 1)
      throw std::runtime_error("cannot write a page of " + path.string());
  }
}

std::string WithDirectoryLoop(std::string tiff) {
  const uint32_t first = Le32(tiff, 4);
  // Follows the chain to the directory whose next offset is 0, the last one. With a single page
  // that is the first directory, which then points at itself. The chain given must have an end, or
  // this walk has none.
  for (uint32_t directory = first;;) {
    const size_t entries = static_cast<unsigned char>(tiff.at(directory)) |
                           static_cast<unsigned char>(tiff.at(directory + 1)) << 8;
    // The offset of the next directory stands right after the last entry: a directory at 8 with 10
    // entries has it at 8 + 2 + 120 = 130.
    const size_t next_at = directory + 2 + entries * 12;
    const uint32_t next = Le32(tiff, next_at);
    if (next == 0) {
      for (int i = 0; i < 4; ++i) tiff.at(next_at + i) = static_cast<char>(first >> (8 * i));
      return tiff;
    }
    directory = next;
  }
}

std::string WithField(std::string tiff, uint16_t tag, uint32_t value) {
  const size_t entry = FirstDirectoryEntry(tiff, tag);
  // An entry holds tag, type, count and value in 2, 2, 4 and 4 bytes. One LONG fits in the value
  // bytes themselves, and the type is rewritten too because a field that was a SHORT would
  // otherwise be read as only two bytes.
  PutLe(tiff, entry + 2, 4, 2);  // LONG
  PutLe(tiff, entry + 4, 1, 4);
  PutLe(tiff, entry + 8, value, 4);
  return tiff;
}

std::string WithFieldRenamed(std::string tiff, uint16_t tag, uint16_t to) {
  PutLe(tiff, FirstDirectoryEntry(tiff, tag), to, 2);
  return tiff;
}

std::string WithJpegStripZeroedAfterFrame(std::string tiff) {
  // A strip read with the file's tables starts with its frame header; the tables themselves start otherwise.
  const size_t frame = tiff.find("\xFF\xD8\xFF\xC0");
  if (frame == std::string::npos) throw std::runtime_error("no JPEG strip that starts with its frame");
  // The segment length after the marker has its high byte first and counts its own two bytes but
  // not the marker. A length of 11 puts `after` at frame + 4 + 11, the first byte past the frame
  // header.
  const size_t after =
      frame + 4 +
      (static_cast<unsigned char>(tiff.at(frame + 4)) << 8 | static_cast<unsigned char>(tiff.at(frame + 5)));
  // The search starts past the frame header, and the end marker it finds is kept: only the bytes
  // between the two become zeros.
  const size_t end = tiff.find("\xFF\xD9", after);
  if (end == std::string::npos) throw std::runtime_error("a JPEG strip without its end");
  std::fill(tiff.begin() + static_cast<std::ptrdiff_t>(after),
            tiff.begin() + static_cast<std::ptrdiff_t>(end), '\0');
  return tiff;
}

}  // namespace korvalen::test
