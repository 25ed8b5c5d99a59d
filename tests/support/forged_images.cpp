#include "support/forged_images.h"

#include <tiffio.h>
#include <zlib.h>

#include <cstddef>
#include <stdexcept>

#include "common/unique_handle.h"

namespace korvalen::test {
namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

}  // namespace

std::string PngClaiming(std::string png, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png.at(16 + i) = static_cast<char>(width >> (24 - 8 * i));
    png.at(20 + i) = static_cast<char>(height >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  for (int i = 0; i < 4; ++i) png.at(29 + i) = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

void WriteTinyPages(const std::filesystem::path& path, int count) {
  const UniqueHandle<TIFF, TIFFClose> tiff(TIFFOpen(path.c_str(), "w"));
  if (tiff == nullptr) throw std::runtime_error("cannot write " + path.string());
  for (int page = 0; page < count; ++page) {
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
  for (uint32_t directory = first;;) {
    const size_t entries = static_cast<unsigned char>(tiff.at(directory)) |
                           static_cast<unsigned char>(tiff.at(directory + 1)) << 8;
    const size_t next_at = directory + 2 + entries * 12;
    const uint32_t next = Le32(tiff, next_at);
    if (next == 0) {
      for (int i = 0; i < 4; ++i) tiff.at(next_at + i) = static_cast<char>(first >> (8 * i));
      return tiff;
    }
    directory = next;
  }
}

}  // namespace korvalen::test
