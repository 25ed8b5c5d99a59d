#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "render/duplex_prompt.h"

namespace korvalen::render {

// The options of a ".wtif" job file, read from its trailer.
struct TWTIFOptions {
  bool Grayscale = false;
  bool ReverseOrder = false;
  bool ManualDuplex = false;
  bool AutoRotate = false;
  bool AutoCenter = false;
  std::string PageRange;
  std::string DuplexMessage{kDefaultDuplexMessage};
  int32_t Rotation = 0;
  int32_t PageScaling = 0;
};

inline constexpr size_t kTiffTrailerFields = 9;

// Fills `options` from the trailer at the end of `content` and returns the content without it: exactly the
// image. No field is encrypted, so no key is needed. Throws ETrailerError and EConvertError for a
// trailer that cannot be read; `options` is then left as it was.
std::string_view ReadTiffOptions(std::string_view content, TWTIFOptions& options);
// The same for the trailer that ends the file at `path`; the image stays on disk.
void ReadTiffOptionsOfFile(const std::filesystem::path& path, TWTIFOptions& options);

// The image library's angle, degrees counter-clockwise, for quarter turns clockwise (any integer).
int ImageLibraryAngle(int quarter_turns_clockwise);

}  // namespace korvalen::render
