/*
 * Takes the compressed data of a bilevel Group 4 TIFF page out of the file without decoding it,
 * together with its size, resolution and cairo parameters. A constructor opens one libtiff handle,
 * on a path or on bytes in memory through the Memory callbacks, and a failed open leaves that
 * handle null. Page then moves the handle to a directory, tests its tags, and copies the raw strip
 * only once they have passed. The handle's current directory is shared between calls, so one
 * object must not serve two threads at once.
 */
#include "render/image/ccitt_page.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "common/unique_handle.h"

namespace korvalen::render {
namespace {

using TiffHandle = UniqueHandle<TIFF, TIFFClose>;
using TiffOptions = UniqueHandle<TIFFOpenOptions, TIFFOpenOptionsFree>;

// A page's data larger than this goes the decoding way; a fax page at 600 dpi takes well under a megabyte.
constexpr tmsize_t kMaxPageData = 64 * 1024 * 1024;

// libtiff's messages about a damaged file are for the decoding way to report, not for standard error.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
  // Non-zero tells libtiff that the message is dealt with, so its process-wide handler is not
  // called as well.
  return 1;
}

TiffOptions QuietOptions() {
  TiffOptions options(TIFFOpenOptionsAlloc());
  if (options) {
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxPageData);
  }
  return options;
}

struct MemoryFile {
  std::span<const char> bytes;
  toff_t at = 0;
};

// Copies what is left when less than `size` remains: with 10 bytes and the cursor at 8, a request
// for 4 copies 2, and the next one returns 0. The cursor may lie past the end after a seek, which
// also reads as 0.
tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  if (size <= 0 || file.at >= file.bytes.size()) return 0;
  const auto count =
      static_cast<size_t>(std::min<toff_t>(static_cast<toff_t>(size), file.bytes.size() - file.at));
  std::memcpy(buffer, file.bytes.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const toff_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
  // Tested by subtraction because the unsigned sum would wrap; a refused seek leaves the cursor
  // where it was.
  if (offset > std::numeric_limits<toff_t>::max() - base) return static_cast<toff_t>(-1);
  file.at = base + offset;
  return file.at;
}

int MemoryClose(thandle_t) {
  return 0;
}

toff_t MemorySize(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->bytes.size();
}

// False when the page lacks the tag, and `value` then keeps what the caller put there. T must be
// the exact type libtiff stores for the tag, since the pointer goes through a variable argument
// list unchecked.
template <typename T>
bool Field(TIFF* tiff, ttag_t tag, T& value) {
  return TIFFGetField(tiff, tag, &value) == 1;
}

// Dots per inch as the image library gives them: kept as whole dots per metre.
double LibraryDpi(float resolution, uint16_t unit) {
  // 300 dots per inch are 11811.02 per metre, rounded to 11811, which gives back 299.9994. A unit
  // other than centimetres counts as inches.
  const double per_metre = unit == RESUNIT_CENTIMETER ? resolution * 100.0 : resolution / 0.0254;
  return std::floor(per_metre + 0.5) * 0.0254;
}

}  // namespace

// libtiff keeps the address of `memory` while the handle is open, so `memory` is declared first
// and destroyed last.
struct CcittPages::Source {
  MemoryFile memory;
  TiffHandle tiff;
};

CcittPages::CcittPages(const std::filesystem::path& path) : source_(std::make_unique<Source>()) {
  const TiffOptions options = QuietOptions();
  if (options) source_->tiff.reset(TIFFOpenExt(path.c_str(), "r", options.get()));
}

CcittPages::CcittPages(std::span<const char> bytes) : source_(std::make_unique<Source>()) {
  source_->memory.bytes = bytes;
  const TiffOptions options = QuietOptions();
  // The "m" turns memory mapping off, in keeping with the two null mapping callbacks.
  if (options)
    source_->tiff.reset(TIFFClientOpenExt("memory", "rm", &source_->memory, MemoryRead, MemoryWrite,
                                          MemorySeek, MemoryClose, MemorySize, nullptr, nullptr,
                                          options.get()));
}

CcittPages::~CcittPages() = default;

std::optional<CcittPage> CcittPages::Page(int index) {
  TIFF* tiff = source_->tiff.get();
  if (tiff == nullptr || index < 0 || TIFFSetDirectory(tiff, static_cast<tdir_t>(index)) != 1)
    return std::nullopt;

  // These starting values stand for absent tags: one sample, most significant bit first, inches.
  // Zero bits makes the test below refuse a page without a known depth.
  uint16_t compression = 0, bits = 0, samples = 1, photometric = 0, fill_order = FILLORDER_MSB2LSB;
  uint16_t unit = RESUNIT_INCH;
  uint32_t width = 0, height = 0, g4_options = 0;
  float xres = 0, yres = 0;
  if (!Field(tiff, TIFFTAG_COMPRESSION, compression) || compression != COMPRESSION_CCITTFAX4)
    return std::nullopt;
  // Each strip is coded on its own, so several cannot be joined into the single stream that a page
  // holds.
  if (TIFFIsTiled(tiff) || TIFFNumberOfStrips(tiff) != 1) return std::nullopt;
  Field(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  Field(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  Field(tiff, TIFFTAG_FILLORDER, fill_order);
  Field(tiff, TIFFTAG_GROUP4OPTIONS, g4_options);
  Field(tiff, TIFFTAG_RESOLUTIONUNIT, unit);
  if (bits != 1 || samples != 1 || (g4_options & GROUP4OPT_UNCOMPRESSED) != 0) return std::nullopt;
  if (!Field(tiff, TIFFTAG_PHOTOMETRIC, photometric) ||
      (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK))
    return std::nullopt;
  // Written as !(x > 0) so that a NaN resolution is refused too.
  if (!Field(tiff, TIFFTAG_IMAGEWIDTH, width) || !Field(tiff, TIFFTAG_IMAGELENGTH, height) || width == 0 ||
      height == 0 || !Field(tiff, TIFFTAG_XRESOLUTION, xres) || !Field(tiff, TIFFTAG_YRESOLUTION, yres) ||
      !(xres > 0) || !(yres > 0))
    return std::nullopt;

  // The array belongs to libtiff and must not be freed. Its one entry is checked against the limit
  // before it sizes the buffer.
  uint64_t* counts = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || counts == nullptr || counts[0] == 0 ||
      counts[0] > static_cast<uint64_t>(kMaxPageData))
    return std::nullopt;
  CcittPage page;
  page.data.resize(static_cast<size_t>(counts[0]));
  // The declared count is only an upper bound: what the file really holds is what libtiff reads.
  const tmsize_t got = TIFFReadRawStrip(tiff, 0, page.data.data(), static_cast<tmsize_t>(page.data.size()));
  if (got <= 0) return std::nullopt;
  page.data.resize(static_cast<size_t>(got));
  // A raw strip comes in the file's own bit order, while `data` promises the most significant bit
  // first: 0x01 becomes 0x80.
  if (fill_order == FILLORDER_LSB2MSB)
    TIFFReverseBits(reinterpret_cast<uint8_t*>(page.data.data()), static_cast<tmsize_t>(page.data.size()));

  page.width = width;
  page.height = height;
  page.xres = LibraryDpi(xres, unit);
  page.yres = LibraryDpi(yres, unit);
  // The code's black runs are black where 0 means white (the usual fax form); otherwise the data is read
  // the other way round.
  page.params = "Columns=" + std::to_string(width) + " Rows=" + std::to_string(height) +
                " K=-1 BlackIs1=" + (photometric == PHOTOMETRIC_MINISBLACK ? "true" : "false");
  return page;
}

}  // namespace korvalen::render
