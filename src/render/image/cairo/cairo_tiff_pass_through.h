#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "security/plain_bytes.h"

namespace korvalen::render {

// A TIFF page in the compressed form a PDF document holds as it is: Group 4 data (CCITTFaxDecode) for a
// black-and-white page, JPEG data (DCTDecode) for a JPEG-compressed one.
struct PassThroughPage {
  // The cairo mime type of the data: CAIRO_MIME_TYPE_CCITT_FAX or CAIRO_MIME_TYPE_JPEG.
  const char* mime_type = nullptr;
  unsigned width = 0;
  unsigned height = 0;
  // Dots per inch, the way the image library reports a TIFF page's resolution.
  double xres = 0;
  double yres = 0;
  // The parameters of Group 4 data for cairo (CAIRO_MIME_TYPE_CCITT_FAX_PARAMS); empty for JPEG.
  std::string params;
  // The page's compressed data (Group 4 most significant bit first; a whole JPEG file).
  security::PlainBytes data;
};

// The pages of a TIFF file as libtiff reads them, for the ones that can pass through to a PDF document.
class TiffPassThrough {
 public:
  explicit TiffPassThrough(const std::filesystem::path& path);
  // `bytes` must outlive the object.
  explicit TiffPassThrough(std::span<const char> bytes);
  ~TiffPassThrough();
  TiffPassThrough(const TiffPassThrough&) = delete;
  TiffPassThrough& operator=(const TiffPassThrough&) = delete;

  // Page `index` (from 0) in its pass-through form when its resolution is given and it is black and white
  // (written again as Group 4 data unless it is one strip of it), or JPEG data of grey or YCbCr colour in one
  // strip (not when `grayscale` asks to turn colour grey). Nothing for every other page (those are decoded
  // and drawn), and for every page of a file libtiff cannot read. Throws EImageError for a page above the
  // size limits of decoded images (image_limits.h).
  std::optional<PassThroughPage> Page(int index, bool grayscale);

 private:
  struct Source;
  std::unique_ptr<Source> source_;
};

}  // namespace korvalen::render
