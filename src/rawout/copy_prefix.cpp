/*
 * Splits raw content into a copy count and the offset of its device data. A count that is
 * unreadable or too large throws, so no job goes on with a guessed number.
 */
#include "rawout/copy_prefix.h"

#include <limits>
#include <string>

#include "common/convert_error.h"

namespace korvalen::rawout {
namespace {

constexpr std::string_view kPrefix = "PCC=";
constexpr size_t kShortestPrefixedContent = 7;

}  // namespace

ETooManyCopies::ETooManyCopies(long long copies)
    : std::runtime_error("The job asks for " + std::to_string(copies) + " copies; at most " +
                         std::to_string(kMaxCopies) + " copies can be printed") {}

int CheckedCopyCount(long long copies) {
  if (copies > kMaxCopies) throw ETooManyCopies(copies);
  return static_cast<int>(copies);
}

CopyPrefix ReadCopyPrefix(std::string_view content) {
  if (content.size() < kShortestPrefixedContent || !content.starts_with(kPrefix)) return {};
  size_t end = kPrefix.size();
  while (end < content.size() && content[end] >= '0' && content[end] <= '9') ++end;
  std::string_view digits = content.substr(kPrefix.size(), end - kPrefix.size());
  // Digits that run to the end leave no character to skip and no data: there is no sensible job to send.
  if (digits.empty() || end == content.size()) throw EConvertError::NotAnInteger(digits);
  long long copies = 0;
  for (char digit : digits) {
    copies = copies * 10 + (digit - '0');
    // Checked after each digit: the value stays within int before the next multiplication by 10,
    // so long long cannot overflow however many digits come.
    if (copies > std::numeric_limits<int>::max()) throw EConvertError::NotAnInteger(digits);
  }
  // Skips the one end character, whatever it is: "PCC=12;data" gives 12 copies and data_start 7.
  return {CheckedCopyCount(copies), end + 1};
}

}  // namespace korvalen::rawout
