// The pages of a TIFF file that go into a PDF document as compressed data, read from downloaded bytes.
#include <cairo.h>

#include <cstring>

#include "fuzz_support.h"
#include "render/image/cairo/cairo_jpeg_structure.h"
#include "render/image/cairo/cairo_tiff_pass_through.h"
#include "render/image/image_limits.h"
#include "render/image/jpeg_frame.h"

using korvalen::fuzz::Require;

// Builds one page source from the input and asks it for page indexes 0 to 2, each in colour and in
// grey. A request that throws an image error or yields no page is skipped. A page that does come
// back must have a size within the limits, a resolution, and data that fits its MIME type.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = korvalen::fuzz::AsText(data, size);
  korvalen::render::TiffPassThrough pages({bytes.data(), bytes.size()});
  // Indexes past the last page are tried too: a file with one page is still asked for 1 and 2.
  for (int index = 0; index < 3; ++index) {
    for (const bool grayscale : {false, true}) {
      std::optional<korvalen::render::PassThroughPage> page;
      try {
        page = pages.Page(index, grayscale);
      } catch (const korvalen::render::EImageError&) {
        continue;  // a page above the size limits
      }
      if (!page) continue;
      Require(
          page->width <= korvalen::render::kMaxImageSide && page->height <= korvalen::render::kMaxImageSide,
          "a page passes within the size limits");
      Require(page->width > 0 && page->height > 0 && !page->data.empty(), "a page has a size and data");
      Require(page->xres > 0 && page->yres > 0, "a page has its resolution");
      if (std::strcmp(page->mime_type, CAIRO_MIME_TYPE_JPEG) == 0) {
        const auto frame = korvalen::render::ReadJpegFrame({page->data.data(), page->data.size()});
        // The size found in the JPEG data itself must agree with what the page reports.
        Require(frame && frame->width == page->width && frame->height == page->height,
                "JPEG data is a whole file of the page's size");
        Require(korvalen::render::HasWholeJpegStructure({page->data.data(), page->data.size()}),
                "JPEG data has its tables, scans and end");
        // Only the grey request is restricted; one-component data may also answer a colour
        // request.
        Require(!grayscale || frame->components == 1,
                "colour JPEG data is not passed when grey is asked for");
      } else {
        Require(std::strcmp(page->mime_type, CAIRO_MIME_TYPE_CCITT_FAX) == 0 && !page->params.empty(),
                "other pages are Group 4 data with their parameters");
      }
    }
  }
  return 0;
}
