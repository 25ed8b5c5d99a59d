/*
 * Turns the text fields of a trailer into print options, from memory or from disk, and quarter
 * turns into the image library's angle.
 */
#include "render/image/tiff_options.h"

#include <string>
#include <vector>

#include "render/options_trailer.h"

namespace korvalen::render {

namespace {

void ApplyTiffFields(const std::vector<std::string>& fields, TWTIFOptions& options) {
  // Filled as a copy, so a field that throws leaves the caller's options untouched.
  TWTIFOptions read = options;
  read.Grayscale = TrailerFlag(fields[0]);
  read.PageRange = fields[1];
  read.ReverseOrder = TrailerFlag(fields[2]);
  read.Rotation = TrailerInteger(fields[3]);
  read.ManualDuplex = TrailerFlag(fields[4]);
  // A "D" keeps the message already in the options.
  if (fields[5] != "D") read.DuplexMessage = TrailerBase64(fields[5]);
  read.AutoRotate = TrailerFlag(fields[6]);
  read.AutoCenter = TrailerFlag(fields[7]);
  read.PageScaling = TrailerInteger(fields[8]);
  options = std::move(read);
}

}  // namespace

std::string_view ReadTiffOptions(std::string_view content, TWTIFOptions& options) {
  const std::vector<std::string> fields = ReadTrailerFields(content, kTiffTrailerFields);
  // The last field is the trailer's length: 1000 bytes ending in a trailer of 80 leave an image of
  // 920.
  ApplyTiffFields(fields, options);
  // The length was checked against the content when the fields were read.
  return content.substr(0, content.size() - std::stoull(fields.back()));
}

void ReadTiffOptionsOfFile(const std::filesystem::path& path, TWTIFOptions& options) {
  ApplyTiffFields(ReadTrailerFieldsOfFile(path, kTiffTrailerFields), options);
}

int ImageLibraryAngle(int quarter_turns_clockwise) {
  // The remainder of a negative number is negative in C++, hence the added 4: -1 becomes 3 turns,
  // which gives 90 degrees.
  const int turns = ((quarter_turns_clockwise % 4) + 4) % 4;
  return (4 - turns) % 4 * 90;
}

}  // namespace korvalen::render
