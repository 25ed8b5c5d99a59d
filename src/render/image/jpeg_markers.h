#pragma once

#include <cstddef>
#include <string_view>

// What the walks over a JPEG file's marker segments share: marker codes and reading bytes of the data.
namespace korvalen::render::jpeg {

inline constexpr unsigned kMarkerPrefix = 0xFF;
inline constexpr unsigned kStartOfImage = 0xD8;
inline constexpr unsigned kEndOfImage = 0xD9;
inline constexpr unsigned kStartOfScan = 0xDA;
inline constexpr unsigned kRestartInterval = 0xDD;
inline constexpr unsigned kFirstRestart = 0xD0;
inline constexpr unsigned kLastRestart = 0xD7;

// Callers check `at` (and `at + 1`) against the data's size first.
inline unsigned Byte(std::string_view data, std::size_t at) {
  return static_cast<unsigned char>(data[at]);
}
inline unsigned Be16(std::string_view data, std::size_t at) {
  return Byte(data, at) << 8 | Byte(data, at + 1);
}

// Markers without a length: TEM and the restart markers (the start of image is read before a walk).
inline bool StandsAlone(unsigned marker) {
  return marker == 0x01 || (marker >= kFirstRestart && marker <= kLastRestart);
}

// C0 to CF are frame headers, except the Huffman table (C4), the reserved JPG (C8) and the arithmetic
// coding conditioning (CC) markers.
inline bool StartsFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace korvalen::render::jpeg
