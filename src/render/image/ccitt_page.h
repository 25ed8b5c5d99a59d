#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "security/plain_bytes.h"

namespace korvalen::render {

// A bilevel TIFF page whose CCITT Group 4 data a PDF document holds as it is (CCITTFaxDecode), read without
// decoding a pixel.
struct CcittPage {
  unsigned width = 0;
  unsigned height = 0;
  // Dots per inch, the way the image library reports a TIFF page's resolution.
  double xres = 0;
  double yres = 0;
  // The parameters of the data for cairo (CAIRO_MIME_TYPE_CCITT_FAX_PARAMS).
  std::string params;
  // The page's compressed data, most significant bit first.
  security::PlainBytes data;
};

// The pages of a TIFF file as libtiff reads them, for the ones that can pass through to a PDF document.
class CcittPages {
 public:
  explicit CcittPages(const std::filesystem::path& path);
  // `bytes` must outlive the object.
  explicit CcittPages(std::span<const char> bytes);
  ~CcittPages();
  CcittPages(const CcittPages&) = delete;
  CcittPages& operator=(const CcittPages&) = delete;

  // Page `index` (from 0) when it is Group 4 data in a single strip with its resolution given; nothing for
  // every other page (those are decoded as before), and for every page of a file libtiff cannot read.
  std::optional<CcittPage> Page(int index);

 private:
  struct Source;
  std::unique_ptr<Source> source_;
};

}  // namespace korvalen::render
