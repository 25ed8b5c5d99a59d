/*
 * Extracts the "|"-separated fields that end a job file. The digits after the last separator give
 * the trailer's length, which fixes where it starts and keeps any "|" in the document before it
 * out of the fields. ReadTrailerFieldsOfFile tries this on the last 64 KiB and falls back to the
 * whole file; the small converters then interpret single fields.
 */
#include "render/options_trailer.h"

#include <cstdint>
#include <fstream>
#include <limits>

#include "common/base64.h"
#include "jobs/record_fields.h"

namespace korvalen::render {
namespace {

constexpr char kSeparator = '|';
// Trailers are short; the document before one can be large.
constexpr std::streamoff kTailBytes = 64 * 1024;

// The last `bytes` of the file, all of it when `bytes` is negative or the file is shorter.
std::string ReadTail(const std::filesystem::path& path, std::streamoff bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw std::runtime_error("Cannot open file \"" + path.string() + "\"");
  const std::streamoff size = file.tellg();
  const std::streamoff start = bytes < 0 || bytes >= size ? 0 : size - bytes;
  file.seekg(start);
  std::string tail(static_cast<size_t>(size - start), '\0');
  if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size())))
    throw std::runtime_error("Cannot read file \"" + path.string() + "\"");
  return tail;
}

// The trailer length: the digits after the last separator. They are checked here rather than trusted, so a
// file that merely ends in text never leads to a read outside it.
size_t TrailerLength(std::string_view content, size_t separator) {
  const std::string_view digits = content.substr(separator + 1);
  if (digits.empty()) throw ETrailerError("The options trailer has no length after its last \"|\"");
  uint64_t length = 0;
  for (const char digit : digits) {
    // Testing the limit before each multiplication keeps `length` below about 43 billion, so any
    // number of digits cannot overflow 64 bits.
    if (digit < '0' || digit > '9' || length > std::numeric_limits<uint32_t>::max()) {
      // Only the first 20 characters are quoted, because text after a stray "|" can be very long.
      throw ETrailerError("The options trailer length \"" + std::string(digits.substr(0, 20)) +
                          "\" is not a valid number");
    }
    length = length * 10 + static_cast<uint64_t>(digit - '0');
  }
  // Without this check the subtraction in ReadTrailerFields would wrap around.
  if (length > content.size()) {
    throw ETrailerError("The options trailer length " + std::to_string(length) +
                        " is larger than the file (" + std::to_string(content.size()) + " bytes)");
  }
  return static_cast<size_t>(length);
}

}  // namespace

std::vector<std::string> ReadTrailerFields(std::string_view content, size_t field_count) {
  const size_t separator = content.rfind(kSeparator);
  if (separator == std::string_view::npos)
    throw ETrailerError("The file has no options trailer (no \"|\" found)");
  // For "xyzA|1|5" the length is 5, so the trailer is "A|1|5" and the fields are "A", "1" and "5".
  const std::string_view trailer = content.substr(content.size() - TrailerLength(content, separator));

  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end = trailer.find(kSeparator); end != std::string_view::npos;
       start = end + 1, end = trailer.find(kSeparator, start)) {
    fields.emplace_back(trailer.substr(start, end - start));
  }
  // What follows the last separator is the length itself, hence the + 1 below. Extra fields are
  // accepted and returned too.
  fields.emplace_back(trailer.substr(start));
  if (fields.size() < field_count + 1) {
    throw ETrailerError("The options trailer has " + std::to_string(fields.size() - 1) + " fields; " +
                        std::to_string(field_count) + " are needed");
  }
  return fields;
}

std::vector<std::string> ReadTrailerFieldsOfFile(const std::filesystem::path& path, size_t field_count) {
  const std::string tail = ReadTail(path, kTailBytes);
  try {
    return ReadTrailerFields(tail, field_count);
  } catch (const ETrailerError&) {
    // A tail under the limit is the complete file, so its error is final. Otherwise the length may
    // merely exceed the tail, and the whole file decides.
    if (static_cast<std::streamoff>(tail.size()) < kTailBytes) throw;
  }
  return ReadTrailerFields(ReadTail(path, -1), field_count);
}

// Only the first character counts: "1" and "10" are set, "0" and an empty field are not.
bool TrailerFlag(std::string_view field) {
  return !field.empty() && field.front() == '1';
}

int TrailerInteger(std::string_view field) {
  return jobs::StrToInt(field);
}

std::string TrailerBase64(std::string_view field) {
  return Base64DecodeLenient(field);
}

}  // namespace korvalen::render
