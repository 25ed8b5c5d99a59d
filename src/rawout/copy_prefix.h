#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace korvalen::rawout {

// The most copies one job may ask for, as spoolers count them: a bigger number is a mistake or an attack,
// and printing it would tie up the printer and the program for hours.
inline constexpr int kMaxCopies = 9999;

// Raised for a copy count above kMaxCopies; like an unreadable count, it ends the processing of the job.
class ETooManyCopies : public std::runtime_error {
 public:
  explicit ETooManyCopies(long long copies);
};

// The copy count itself; throws ETooManyCopies above kMaxCopies.
int CheckedCopyCount(long long copies);

struct CopyPrefix {
  int copies = 1;
  size_t data_start = 0;  // offset of the device data inside the content
};

// Reads the optional "PCC=<digits><end character>" prefix of raw content. Content of six bytes or fewer, or
// without the prefix, is one copy of the whole content. Throws EConvertError when the prefix has no digits,
// a number beyond the integer range, or digits that run to the end of the content, and ETooManyCopies for
// more than kMaxCopies.
CopyPrefix ReadCopyPrefix(std::string_view content);

// The device data behind the prefix.
inline std::string_view DeviceData(std::string_view content, const CopyPrefix& prefix) {
  return content.substr(prefix.data_start);
}

}  // namespace korvalen::rawout
