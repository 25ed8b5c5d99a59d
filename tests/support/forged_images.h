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

}  // namespace korvalen::test
