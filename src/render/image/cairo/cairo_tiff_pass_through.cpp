#include "render/image/cairo/cairo_tiff_pass_through.h"

#include <cairo.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"
#include "render/image/cairo/cairo_jpeg_strips.h"
#include "render/image/cairo/cairo_jpeg_structure.h"
#include "render/image/image_limits.h"
#include "render/image/jpeg_frame.h"

namespace korvalen::render {
namespace {

using TiffHandle = UniqueHandle<TIFF, TIFFClose>;
using TiffOptions = UniqueHandle<TIFFOpenOptions, TIFFOpenOptionsFree>;

// A page's data larger than this goes the decoding way; a fax page at 600 dpi takes well under a megabyte.
constexpr tmsize_t kMaxPageData = 64 * 1024 * 1024;

// libtiff's messages about a damaged file are for the decoding way to report, not for standard error.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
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

// A file in memory for libtiff: the bytes of a job to read, or a page it writes again as Group 4 data.
struct MemoryFile {
  std::span<const char> bytes;
  security::PlainBytes* written = nullptr;  // where writes go; none: the file is read only
  toff_t at = 0;
  toff_t limit = std::numeric_limits<toff_t>::max();
};

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  if (size <= 0 || file.at >= file.bytes.size()) return 0;
  const auto count =
      static_cast<size_t>(std::min<toff_t>(static_cast<toff_t>(size), file.bytes.size() - file.at));
  std::memcpy(buffer, file.bytes.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  if (file.written == nullptr || size < 0 ||
      static_cast<toff_t>(size) > file.limit - std::min(file.at, file.limit))
    return -1;
  const auto end = static_cast<size_t>(file.at) + static_cast<size_t>(size);
  if (file.written->size() < end) file.written->resize(end);
  std::memcpy(file.written->data() + file.at, buffer, static_cast<size_t>(size));
  file.bytes = {file.written->data(), file.written->size()};
  file.at = end;
  return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const toff_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
  if (offset > file.limit - std::min(base, file.limit)) return static_cast<toff_t>(-1);
  file.at = base + offset;
  return file.at;
}

int MemoryClose(thandle_t) {
  return 0;
}

toff_t MemorySize(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->bytes.size();
}

template <typename T>
bool Field(TIFF* tiff, ttag_t tag, T& value) {
  return TIFFGetField(tiff, tag, &value) == 1;
}

// Dots per inch as the image library gives them: kept as whole dots per metre.
double LibraryDpi(float resolution, uint16_t unit) {
  const double per_metre = unit == RESUNIT_CENTIMETER ? resolution * 100.0 : resolution / 0.0254;
  return std::floor(per_metre + 0.5) * 0.0254;
}

// What decides whether and how a page passes: its samples, compression and resolution.
struct PageFacts {
  uint16_t compression = 0;
  uint16_t photometric = 0;
  uint16_t fill_order = FILLORDER_MSB2LSB;
  uint16_t unit = RESUNIT_INCH;
  uint32_t g4_options = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bits = 0;
  uint16_t samples = 1;
  float xres = 0;
  float yres = 0;
};

std::optional<PageFacts> ReadPageFacts(TIFF* tiff) {
  PageFacts page;
  Field(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
  Field(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
  Field(tiff, TIFFTAG_FILLORDER, page.fill_order);
  Field(tiff, TIFFTAG_GROUP4OPTIONS, page.g4_options);
  Field(tiff, TIFFTAG_RESOLUTIONUNIT, page.unit);
  if (TIFFIsTiled(tiff) || !Field(tiff, TIFFTAG_COMPRESSION, page.compression) ||
      !Field(tiff, TIFFTAG_PHOTOMETRIC, page.photometric))
    return std::nullopt;
  if (!Field(tiff, TIFFTAG_IMAGEWIDTH, page.width) || !Field(tiff, TIFFTAG_IMAGELENGTH, page.height) ||
      page.width == 0 || page.height == 0 || !Field(tiff, TIFFTAG_XRESOLUTION, page.xres) ||
      !Field(tiff, TIFFTAG_YRESOLUTION, page.yres))
    return std::nullopt;
  // A resolution the image library keeps as no resolution at all (or cannot keep) goes the decoding way.
  const double xdpi = LibraryDpi(page.xres, page.unit);
  const double ydpi = LibraryDpi(page.yres, page.unit);
  if (!std::isfinite(xdpi) || !std::isfinite(ydpi) || !(xdpi > 0) || !(ydpi > 0)) return std::nullopt;
  return page;
}

std::optional<PassThroughPage> RawGroup4Page(TIFF* tiff, const PageFacts& facts) {
  uint64_t* counts = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || counts == nullptr || counts[0] == 0 ||
      counts[0] > static_cast<uint64_t>(kMaxPageData))
    return std::nullopt;
  PassThroughPage page;
  page.data.resize(static_cast<size_t>(counts[0]));
  // The declared count is only an upper bound: what the file really holds is what libtiff reads.
  const tmsize_t got = TIFFReadRawStrip(tiff, 0, page.data.data(), static_cast<tmsize_t>(page.data.size()));
  if (got <= 0) return std::nullopt;
  page.data.resize(static_cast<size_t>(got));
  if (facts.fill_order == FILLORDER_LSB2MSB)
    TIFFReverseBits(reinterpret_cast<uint8_t*>(page.data.data()), static_cast<tmsize_t>(page.data.size()));

  page.mime_type = CAIRO_MIME_TYPE_CCITT_FAX;
  page.width = facts.width;
  page.height = facts.height;
  page.xres = LibraryDpi(facts.xres, facts.unit);
  page.yres = LibraryDpi(facts.yres, facts.unit);
  // The code's black runs are black where 0 means white (the usual fax form); otherwise the data is read
  // the other way round.
  page.params = "Columns=" + std::to_string(facts.width) + " Rows=" + std::to_string(facts.height) +
                " K=-1 BlackIs1=" + (facts.photometric == PHOTOMETRIC_MINISBLACK ? "true" : "false");
  return page;
}

bool IsBilevel(const PageFacts& facts) {
  return facts.bits == 1 && facts.samples == 1 &&
         (facts.photometric == PHOTOMETRIC_MINISWHITE || facts.photometric == PHOTOMETRIC_MINISBLACK);
}

// Grey, or colour as YCbCr, which a PDF reader turns into RGB by itself; JPEG data of RGB samples would need
// a marker that says they are not YCbCr.
bool IsPassableJpeg(const PageFacts& facts, bool grayscale) {
  const bool grey = facts.samples == 1 && facts.photometric == PHOTOMETRIC_MINISBLACK;
  const bool colour = facts.samples == 3 && facts.photometric == PHOTOMETRIC_YCBCR && !grayscale;
  return facts.compression == COMPRESSION_JPEG && facts.bits == 8 && (grey || colour);
}

// A strip's JPEG data begins without the tables the file keeps once for all strips (JPEGTables, itself a
// JPEG stream of tables only): the tables without their end marker, then the strip without its start marker,
// make a whole JPEG stream. The strips of a page in many are joined into one file.
std::optional<PassThroughPage> JpegPage(TIFF* tiff, const PageFacts& facts) {
  uint64_t* counts = nullptr;
  const uint32_t strip_count = TIFFNumberOfStrips(tiff);
  if (strip_count == 0 || TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || counts == nullptr)
    return std::nullopt;
  uint64_t total = 0;
  for (uint32_t i = 0; i < strip_count; ++i) {
    if (counts[i] < 4 || counts[i] > static_cast<uint64_t>(kMaxPageData)) return std::nullopt;
    total += counts[i];
    if (total > static_cast<uint64_t>(kMaxPageData)) return std::nullopt;
  }
  uint32_t tables_size = 0;
  const unsigned char* tables = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &tables_size, &tables) != 1) tables_size = 0;
  const bool has_tables = tables != nullptr && tables_size >= 4 && tables[0] == 0xFF && tables[1] == 0xD8 &&
                          tables[tables_size - 2] == 0xFF && tables[tables_size - 1] == 0xD9;
  if (tables_size != 0 && !has_tables) return std::nullopt;

  std::vector<security::PlainBytes> streams;
  for (uint32_t i = 0; i < strip_count; ++i) {
    security::PlainBytes strip(static_cast<size_t>(counts[i]));
    const tmsize_t got = TIFFReadRawStrip(tiff, i, strip.data(), static_cast<tmsize_t>(strip.size()));
    if (got < 4 || static_cast<unsigned char>(strip[0]) != 0xFF ||
        static_cast<unsigned char>(strip[1]) != 0xD8)
      return std::nullopt;
    security::PlainBytes& stream = streams.emplace_back();
    if (has_tables) {
      stream.assign(tables, tables + tables_size - 2);
      stream.insert(stream.end(), strip.begin() + 2, strip.begin() + got);
    } else {
      strip.resize(static_cast<size_t>(got));
      stream = std::move(strip);
    }
  }
  PassThroughPage page;
  if (streams.size() == 1) {
    page.data = std::move(streams[0]);
  } else {
    uint32_t rows_per_strip = facts.height;
    Field(tiff, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    std::vector<std::string_view> views;
    for (const security::PlainBytes& stream : streams) views.emplace_back(stream.data(), stream.size());
    std::optional<security::PlainBytes> joined =
        JoinJpegStrips(views, facts.width, facts.height, rows_per_strip);
    if (!joined) return std::nullopt;
    page.data = std::move(*joined);
  }

  // The whole file must be what a PDF reader decodes to this page, frame, tables and scans: strips without
  // their tables, or with nothing after the frame, print blank or get the job refused, where decoding them
  // says that they cannot be decoded.
  const std::string_view data(page.data.data(), page.data.size());
  const std::optional<JpegFrame> frame = ReadJpegFrame(data);
  if (!frame || !EmbedsInPdf(*frame) || frame->width != facts.width || frame->height != facts.height ||
      frame->components != facts.samples || !HasWholeJpegStructure(data) ||
      CountJpegScans(data) > kMaxJpegScans)
    return std::nullopt;
  page.mime_type = CAIRO_MIME_TYPE_JPEG;
  page.width = facts.width;
  page.height = facts.height;
  page.xres = LibraryDpi(facts.xres, facts.unit);
  page.yres = LibraryDpi(facts.yres, facts.unit);
  return page;
}

// The page's rows decoded by libtiff and written again as a TIFF of one page in one strip of Group 4 data.
std::optional<security::PlainBytes> Group4Copy(TIFF* tiff, const PageFacts& facts) {
  const tmsize_t row_bytes = TIFFScanlineSize(tiff);
  uint32_t rows_per_strip = facts.height;
  Field(tiff, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  rows_per_strip = std::clamp<uint32_t>(rows_per_strip, 1, facts.height);
  if (row_bytes <= 0 || row_bytes != static_cast<tmsize_t>((facts.width + 7) / 8) ||
      static_cast<uint64_t>(row_bytes) * facts.height > static_cast<uint64_t>(kMaxPageData) ||
      TIFFIsCODECConfigured(facts.compression) != 1)
    return std::nullopt;
  security::PlainBytes rows(static_cast<size_t>(row_bytes) * facts.height);
  const uint32_t strips = TIFFNumberOfStrips(tiff);
  for (uint32_t strip = 0; strip < strips; ++strip) {
    const uint64_t first_row = static_cast<uint64_t>(strip) * rows_per_strip;
    if (first_row >= facts.height) break;
    const uint64_t at = first_row * static_cast<uint64_t>(row_bytes);
    const auto room = static_cast<tmsize_t>(rows.size() - at);
    if (TIFFReadEncodedStrip(tiff, strip, rows.data() + at, room) < 0) return std::nullopt;
  }

  security::PlainBytes written;
  MemoryFile output;
  output.written = &written;
  output.limit = static_cast<toff_t>(kMaxPageData) * 2;
  {
    const TiffOptions options = QuietOptions();
    if (!options) return std::nullopt;
    const TiffHandle copy(TIFFClientOpenExt("copy", "w", &output, MemoryRead, MemoryWrite, MemorySeek,
                                            MemoryClose, MemorySize, nullptr, nullptr, options.get()));
    if (!copy) return std::nullopt;
    TIFF* out = copy.get();
    const bool set = TIFFSetField(out, TIFFTAG_IMAGEWIDTH, facts.width) == 1 &&
                     TIFFSetField(out, TIFFTAG_IMAGELENGTH, facts.height) == 1 &&
                     TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
                     TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
                     TIFFSetField(out, TIFFTAG_PHOTOMETRIC, facts.photometric) == 1 &&
                     TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) == 1 &&
                     TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, facts.height) == 1 &&
                     TIFFSetField(out, TIFFTAG_XRESOLUTION, facts.xres) == 1 &&
                     TIFFSetField(out, TIFFTAG_YRESOLUTION, facts.yres) == 1 &&
                     TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, facts.unit) == 1;
    if (!set || TIFFWriteEncodedStrip(out, 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0 ||
        TIFFWriteDirectory(out) != 1)
      return std::nullopt;
  }
  return written;
}

}  // namespace

struct TiffPassThrough::Source {
  MemoryFile memory;
  TiffHandle tiff;
};

TiffPassThrough::TiffPassThrough(const std::filesystem::path& path) : source_(std::make_unique<Source>()) {
  const TiffOptions options = QuietOptions();
  if (options) source_->tiff.reset(TIFFOpenExt(path.c_str(), "r", options.get()));
}

TiffPassThrough::TiffPassThrough(std::span<const char> bytes) : source_(std::make_unique<Source>()) {
  source_->memory.bytes = bytes;
  const TiffOptions options = QuietOptions();
  if (options)
    source_->tiff.reset(TIFFClientOpenExt("memory", "rm", &source_->memory, MemoryRead, MemoryWrite,
                                          MemorySeek, MemoryClose, MemorySize, nullptr, nullptr,
                                          options.get()));
}

TiffPassThrough::~TiffPassThrough() = default;

std::optional<PassThroughPage> TiffPassThrough::Page(int index, bool grayscale) {
  TIFF* tiff = source_->tiff.get();
  if (tiff == nullptr || index < 0 || TIFFSetDirectory(tiff, static_cast<tdir_t>(index)) != 1)
    return std::nullopt;
  const std::optional<PageFacts> facts = ReadPageFacts(tiff);
  if (!facts) return std::nullopt;
  // Its data draws as large as its pixels would: a page passes within the limits of a decoded one only.
  CheckImageSize(facts->width, facts->height);
  if (IsPassableJpeg(*facts, grayscale)) return JpegPage(tiff, *facts);
  if (!IsBilevel(*facts)) return std::nullopt;
  if (facts->compression == COMPRESSION_CCITTFAX4 && TIFFNumberOfStrips(tiff) == 1 &&
      (facts->g4_options & GROUP4OPT_UNCOMPRESSED) == 0)
    return RawGroup4Page(tiff, *facts);
  // Any other black-and-white page becomes one strip of Group 4 data: a bilevel image many times smaller than
  // its pixels in colour, and quick to make.
  const std::optional<security::PlainBytes> copy = Group4Copy(tiff, *facts);
  if (!copy) return std::nullopt;
  return TiffPassThrough(std::span<const char>(copy->data(), copy->size())).Page(0, grayscale);
}

}  // namespace korvalen::render
