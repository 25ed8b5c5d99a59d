#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::render {

// The options trailer at the end of a job file cannot be read: no field separator, a length that is not a
// number or does not fit the file, or too few fields.
class ETrailerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fields of the trailer that ends `content`: "f0|f1|...|L", where L counts the bytes of the whole
// trailer. The returned fields include L itself as the last one. Throws ETrailerError unless at least
// `field_count` fields stand before L.
std::vector<std::string> ReadTrailerFields(std::string_view content, size_t field_count);

// The same for the trailer that ends the file at `path`, read from the file's end so that the document
// before it stays on disk: the whole file is read only for a trailer longer than that end. Results and
// errors are those of reading the whole file; a file that cannot be read throws std::runtime_error.
std::vector<std::string> ReadTrailerFieldsOfFile(const std::filesystem::path& path, size_t field_count);

// A flag field is set when it starts with "1".
bool TrailerFlag(std::string_view field);
// A decimal integer field; throws EConvertError when it is not one.
int TrailerInteger(std::string_view field);
// A Base64 text field, decoded leniently; the bytes are used as they are.
std::string TrailerBase64(std::string_view field);

}  // namespace korvalen::render
