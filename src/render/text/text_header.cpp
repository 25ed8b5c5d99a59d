/*
 * Reads the header line of a text job in two steps: the line is split into fields, then fields at
 * fixed positions are turned into orientation, layout, font and margins. The orientation has its
 * own function because it needs only the first field, while the rest needs the full set. Numbers
 * must fill their whole field, and a bad one throws ETextFile; flags, layout codes and colours
 * fall back to a default instead.
 */
#include "render/text/text_header.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "render/text/hex_color.h"

namespace korvalen::render {

namespace {

// Reads a quoted field from `pos` (at its opening quote) and leaves `pos` after the closing quote.
std::string QuotedField(std::string_view line, std::size_t& pos) {
  // A doubled quote yields one quote and reading goes on, so "a""b" in quotes gives a"b. Without a
  // closing quote the field takes the rest of the line, bars included.
  std::string field;
  ++pos;
  while (pos < line.size()) {
    if (line[pos] == '"') {
      if (pos + 1 < line.size() && line[pos + 1] == '"') {
        field += '"';
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    field += line[pos++];
  }
  return field;
}

// from_chars reads no "+" sign; one before a digit or point is skipped, "+-1" stays an error.
std::size_t SignLength(const std::string& text) {
  // A lone "+" is not skipped either, so from_chars meets it and fails.
  return text.size() > 1 && text[0] == '+' && text[1] != '-' ? 1 : 0;
}

int ParseInteger(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data() + SignLength(text), end, value);
  // Checking `stop` rejects trailing characters: "12x" parses as 12 but stops before the x.
  if (text.empty() || error != std::errc() || stop != end) {
    throw ETextFile("'" + text + "' is not a valid integer value");
  }
  return value;
}

// Anything but exactly "1" is off, "true" and " 1" included.
bool Flag(const std::string& field) {
  return field == "1";
}

TTextLayout LayoutOf(int code) {
  switch (code) {
    case 1:
      return TTextLayout::Centred;
    case 2:
      return TTextLayout::Right;
    case 3:
      return TTextLayout::Justified;
    case 4:
      return TTextLayout::AsIs;
    // Code 0 and every unknown code mean left-aligned.
    default:
      return TTextLayout::Left;
  }
}

}  // namespace

std::vector<std::string> SplitHeaderFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::string field;
    // Bars inside the quotes are passed over here, because the search for the next bar starts
    // after the closing quote: "a|b"c|d gives the fields a|bc and d.
    if (line[pos] == '"') field = QuotedField(line, pos);
    const std::size_t bar = line.find('|', pos);
    const std::size_t end = bar == std::string_view::npos ? line.size() : bar;
    field.append(line.substr(pos, end - pos));
    fields.push_back(std::move(field));
    pos = end;
    if (pos < line.size()) {
      ++pos;
      // The loop ends once `pos` reaches the end, so the empty field after a final bar is added
      // here: "a|" gives "a" and "". An empty line gives no fields at all.
      if (pos == line.size()) fields.emplace_back();
    }
  }
  return fields;
}

double ParseDecimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] =
      std::from_chars(text.data() + SignLength(text), end, value, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which no size or margin can use, hence the test for a
  // finite value.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    throw ETextFile("'" + text + "' is not a valid floating point value");
  }
  return value;
}

int RoundToInt(double value) {
  // In the default rounding mode 10.5 becomes 10 and 11.5 becomes 12.
  const double rounded = std::nearbyint(value);
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The test
  // must precede the cast, which is undefined for values outside int.
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) {
    throw ETextFile("The value " + std::to_string(value) + " is out of range");
  }
  return static_cast<int>(rounded);
}

printer::TPrinterOrientation ParseTextOrientation(const std::vector<std::string>& fields) {
  if (fields.empty()) throw ETextFile("The text file has no header");
  return fields[0] == "0" ? printer::TPrinterOrientation::Portrait : printer::TPrinterOrientation::Landscape;
}

TTextHeader ParseTextHeader(const std::vector<std::string>& fields) {
  // This check makes the fixed indexes up to 12 below valid; fields beyond the thirteenth are
  // ignored.
  if (fields.size() < kTextHeaderFields) {
    throw ETextFile("The header of the text file has " + std::to_string(fields.size()) + " fields; " +
                    std::to_string(kTextHeaderFields) + " are needed");
  }
  TTextHeader header;
  header.Layout = LayoutOf(ParseInteger(fields[1]));
  header.Font.Name = fields[2];
  // The size may be written as a fraction but is kept whole: "9.6" becomes 10.
  header.Font.Size = RoundToInt(ParseDecimal(fields[3]));
  header.Font.Bold = Flag(fields[4]);
  header.Font.Italic = Flag(fields[5]);
  header.Font.Underline = Flag(fields[6]);
  header.Font.StrikeOut = Flag(fields[7]);
  header.Font.Color = ParseHexColor(fields[8]);
  header.LeftMargin = ParseDecimal(fields[9]);
  header.TopMargin = ParseDecimal(fields[10]);
  header.RightMargin = ParseDecimal(fields[11]);
  header.BottomMargin = ParseDecimal(fields[12]);
  return header;
}

}  // namespace korvalen::render
