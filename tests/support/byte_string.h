#pragma once

#include <initializer_list>
#include <string>

namespace korvalen::test {

// A string of the given byte values, for hand-made binary data in tests.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace korvalen::test
