#pragma once

#include <cstdint>
#include <string>

namespace korvalen::test {

// A PNG whose header claims another size, with the header's checksum made right again.
std::string PngClaiming(std::string png, uint32_t width, uint32_t height);

// A little-endian classic TIFF whose last directory points back at the first one.
std::string WithDirectoryLoop(std::string tiff);

}  // namespace korvalen::test
