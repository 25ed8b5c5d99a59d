// A printer record: its "|"-separated fields and the integers in them.
#include <algorithm>
#include <charconv>
#include <optional>

#include "common/convert_error.h"
#include "fuzz_support.h"
#include "jobs/record_fields.h"

using korvalen::fuzz::Require;

namespace {

// The integer that "optional blanks, optional sign, digits" denotes, read independently of StrToInt.
std::optional<int> Reference(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign leaves nothing here and is refused, as are blanks after the sign or after the
  // digits, such as "- 5" or "5 ".
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Checked after each digit, so value is at most 2147483648 before the next multiplication and
    // long long cannot overflow, however many digits follow. The limit is one above the largest
    // int because "-2147483648" is still valid.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  // Refuses the one value that the loop lets through but int cannot hold: 2147483648 without a
  // minus sign.
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = korvalen::fuzz::AsText(data, size);

  const std::vector<std::string> fields = korvalen::jobs::SplitRecordFields(text);
  std::size_t letters = 0;
  for (const std::string& field : fields) letters += field.size();
  Require(letters <= text.size(), "the fields hold no more characters than the record");
  Require(fields.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1,
          "no more fields than separators allow");
  Require(text.empty() == fields.empty(), "only an empty record has no fields");
  // Empty fields must survive the split, or the join would lack a separator: "a||b" needs "a", ""
  // and "b".
  if (text.find('"') == std::string_view::npos) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) joined += (i == 0 ? "" : "|") + fields[i];
    Require(joined == text, "without quotes, the fields joined by \"|\" are the record");
  }

  const std::optional<int> expected = Reference(text);
  try {
    const int value = korvalen::jobs::StrToInt(text);
    // An empty optional never equals an int, so this also fails when StrToInt accepts a text that
    // Reference refuses. The handler below covers the opposite case, a refusal of a valid integer.
    Require(expected == value, "StrToInt reads the integer the text denotes");
  } catch (const korvalen::EConvertError&) {
    Require(!expected.has_value(), "StrToInt refuses only what is no integer");
  }
  return 0;
}
