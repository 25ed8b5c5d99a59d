#include "jobs/record_fields.h"

#include <charconv>
#include <string>

#include "common/convert_error.h"

namespace korvalen::jobs {

std::vector<std::string> SplitRecordFields(std::string_view text) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  size_t i = 0;
  for (;;) {
    std::string field;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.push_back(text[i++]);
      }
      while (i < text.size() && text[i] != '|')
        ++i;  // what follows the closing quote is not part of the value
    } else {
      while (i < text.size() && text[i] != '|') field.push_back(text[i++]);
    }
    fields.push_back(std::move(field));
    if (i >= text.size()) break;
    ++i;  // the "|"; a text ending in "|" yields one more, empty field
  }
  return fields;
}

int StrToInt(std::string_view text) {
  std::string_view digits = text;
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
  const bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars reads a "-" of its own, which may neither stand alone nor follow a "+".
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      (digits.front() == '-' && (plus || digits.size() == 1)))
    throw EConvertError::NotAnInteger(text);
  return value;
}

}  // namespace korvalen::jobs
