// The frame header of a JPEG image, read before its own data is handed to a PDF document, and the count of
// its scans, made before the image library reads it; and whether the file is whole enough to pass on as it
// is.
#include "fuzz_support.h"
#include "render/image/cairo/cairo_jpeg_structure.h"
#include "render/image/jpeg_frame.h"

using korvalen::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = korvalen::fuzz::AsText(data, size);
  // A scan header is a marker and a length at least.
  Require(korvalen::render::CountJpegScans(bytes) <= size / 4, "every scan counted has its own bytes");
  const std::optional<korvalen::render::JpegFrame> frame = korvalen::render::ReadJpegFrame(bytes);
  const bool whole = korvalen::render::HasWholeJpegStructure(bytes);
  Require(!whole ||
              (frame && korvalen::render::EmbedsInPdf(*frame) && korvalen::render::CountJpegScans(bytes) > 0),
          "a whole file has a frame a PDF reader shows and a scan");
  if (!frame) return 0;
  Require(size >= 12, "a frame header needs the start of image and eight bytes");
  Require(frame->width <= 0xFFFF && frame->height <= 0xFFFF, "sides have two bytes");
  Require(frame->process >= 0xC0 && frame->process <= 0xCF, "only a frame marker ends the walk");
  // More data after the frame header cannot change it.
  const std::string longer = std::string(bytes) + "\xFF\xD9";
  const std::optional<korvalen::render::JpegFrame> again = korvalen::render::ReadJpegFrame(longer);
  Require(again && again->width == frame->width && again->components == frame->components,
          "the frame depends only on the bytes up to it");
  return 0;
}
