// The first line of a text job file: its fields, the orientation and the header numbers.
#include <algorithm>
#include <cmath>

#include "fuzz_support.h"
#include "render/text/text_header.h"

using korvalen::fuzz::Require;

// Uses the input in two ways: as a header line, split into fields from which the orientation and
// the header are parsed, and as a single decimal number that is then rounded. An ETextFile error
// is a valid refusal in both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = korvalen::fuzz::AsText(data, size);

  const std::vector<std::string> fields = korvalen::render::SplitHeaderFields(line);
  std::size_t letters = 0;
  for (const std::string& field : fields) letters += field.size();
  Require(letters <= line.size(), "the fields hold no more characters than the line");
  Require(fields.size() <= static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')) + 1,
          "no more fields than separators allow");
  Require(line.empty() == fields.empty(), "only an empty line has no fields");

  try {
    (void)korvalen::render::ParseTextOrientation(fields);
    const korvalen::render::TTextHeader header = korvalen::render::ParseTextHeader(fields);
    for (double margin : {header.LeftMargin, header.TopMargin, header.RightMargin, header.BottomMargin})
      Require(std::isfinite(margin), "a margin is a finite number");
    Require(header.Font.Color <= 0xFFFFFF, "a colour has three bytes");
  } catch (const korvalen::render::ETextFile&) {
  }

  // A separate try block, so the number is tested even when the header was refused.
  try {
    const double value = korvalen::render::ParseDecimal(std::string(line));
    Require(std::isfinite(value), "a decimal is finite");
    const int rounded = korvalen::render::RoundToInt(value);
    // A value far outside the range of int has no int within 0.5 of it, so RoundToInt must refuse
    // it with ETextFile to pass. For 2.5 both 2 and 3 are accepted.
    Require(std::abs(static_cast<double>(rounded) - value) <= 0.5, "rounding moves by half at most");
  } catch (const korvalen::render::ETextFile&) {
  }
  return 0;
}
