#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvalen::test {

// A PNG whose header claims another size, with the header's checksum made right again.
std::string PngClaiming(std::string png, uint32_t width, uint32_t height);

// A TIFF of `count` pages of 1 x 1 grey pixels, written with libtiff.
void WriteTinyPages(const std::filesystem::path& path, int count);

// A little-endian classic TIFF whose last directory points back at the first one.
std::string WithDirectoryLoop(std::string tiff);

// A little-endian classic TIFF whose first directory gives the field `tag` the one LONG `value` in place of
// its own (of one SHORT or LONG); the data it describes stays as it was.
std::string WithField(std::string tiff, uint16_t tag, uint32_t value);

// A little-endian classic TIFF whose first directory's field `tag` is renamed `to`, a tag no reader knows:
// the field is gone for a reader, its bytes still there. `to` keeps the directory's order when it lies
// between `tag` and the next tag of the directory.
std::string WithFieldRenamed(std::string tiff, uint16_t tag, uint16_t to);

// A TIFF whose first JPEG strip keeps its frame header and is zeros from there to its end of image.
std::string WithJpegStripZeroedAfterFrame(std::string tiff);

}  // namespace korvalen::test
