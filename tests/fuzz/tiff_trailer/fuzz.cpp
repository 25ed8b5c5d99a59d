// The options trailer at the end of a TIFF job file: the image that is left must be the file's own start.
#include "common/convert_error.h"
#include "fuzz_support.h"
#include "render/options_trailer.h"
#include "render/image/tiff_options.h"

using korvalen::fuzz::Require;

// Reads the trailer into options whose page range starts with a known marker. On either error the
// marker must still be there. On success the image must be a shorter view of the input, and the
// strings read are bounded by the input's length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content = korvalen::fuzz::AsText(data, size);
  korvalen::render::TWTIFOptions options;
  options.PageRange = "before";
  std::string_view image;
  try {
    image = korvalen::render::ReadTiffOptions(content, options);
  } catch (const korvalen::render::ETrailerError&) {
    Require(options.PageRange == "before", "a trailer that cannot be read leaves the options");
    return 0;
  } catch (const korvalen::EConvertError&) {
    Require(options.PageRange == "before", "a trailer that cannot be read leaves the options");
    return 0;
  }
  // Compares addresses, so a copy of the right bytes would fail.
  Require(image.data() == content.data(), "the image begins where the file begins");
  // Strictly smaller: an empty input can therefore only end in one of the errors.
  Require(image.size() < content.size(), "the trailer is taken off the end");
  Require(options.PageRange.size() <= content.size(), "the page range comes out of the file");
  Require(options.DuplexMessage.size() <= content.size() ||
              options.DuplexMessage == korvalen::render::kDefaultDuplexMessage,
          "the prompt comes out of the file");
  return 0;
}
