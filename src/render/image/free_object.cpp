/*
 * Reads single images and multi-page files through the image library's entry points, and checks
 * the size a file declares before its pixels are decoded. TFreeObject loads the library before a
 * derived object uses it, TFreeMemoryIO presents bytes as a library stream, and TFreeBitmap owns
 * one image, which changes hands in Replace. TFreeMultiBitmap can hold the same file open twice,
 * once for the pages and once for their headers alone. A page goes from LockPage into a
 * TFreeBitmap and has to come back through UnlockPage before the file is closed.
 */
#include "render/image/free_object.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "render/image/gif_frame_sizes.h"
#include "render/image/jpeg_frame.h"

namespace korvalen::render {
namespace {

constexpr double kMetresPerInch = 0.0254;

// The library counts in plain ints and unsigned ints; the bytes come from a std::string_view.
FIMEMORY* OpenMemory(const FreeImageEntryPoints& api, std::string_view bytes) {
  // The limit keeps the cast to DWORD below from cutting the size short. The stream reads the
  // caller's bytes in place, so they must outlive it, and the const_cast only satisfies the
  // library's signature.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EImageError("The image file is too large.");
  return api.FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                  static_cast<DWORD>(bytes.size()));
}

// The library names files in the system's own form: UTF-8 bytes on Linux, where its wide-text functions do
// nothing, and wide text on Windows, where a narrow name would lose what its code page cannot hold.
#ifdef _WIN32
FREE_IMAGE_FORMAT FileType(const FreeImageEntryPoints& api, const std::filesystem::path& path) {
  return api.FreeImage_GetFileTypeU(path.c_str(), 0);
}
FREE_IMAGE_FORMAT FormatOfName(const FreeImageEntryPoints& api, const std::filesystem::path& path) {
  return api.FreeImage_GetFIFFromFilenameU(path.c_str());
}
FIBITMAP* LoadFile(const FreeImageEntryPoints& api, FREE_IMAGE_FORMAT format,
                   const std::filesystem::path& path, int flags) {
  return api.FreeImage_LoadU(format, path.c_str(), flags);
}
#else
FREE_IMAGE_FORMAT FileType(const FreeImageEntryPoints& api, const std::filesystem::path& path) {
  return api.FreeImage_GetFileType(path.c_str(), 0);
}
FREE_IMAGE_FORMAT FormatOfName(const FreeImageEntryPoints& api, const std::filesystem::path& path) {
  return api.FreeImage_GetFIFFromFilename(path.c_str());
}
FIBITMAP* LoadFile(const FreeImageEntryPoints& api, FREE_IMAGE_FORMAT format,
                   const std::filesystem::path& path, int flags) {
  return api.FreeImage_Load(format, path.c_str(), flags);
}
#endif

// The library's reading functions over a C stream.
FreeImageIO FileIO() {
  // The handle is the FILE that OpenPages passes along. No write function is set, since these
  // streams are opened for reading only.
  FreeImageIO io{};
  io.read_proc = [](void* buffer, unsigned size, unsigned count, fi_handle file) -> unsigned {
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<std::FILE*>(file)));
  };
  io.seek_proc = [](fi_handle file, long offset, int origin) {
    return std::fseek(static_cast<std::FILE*>(file), offset, origin);
  };
  io.tell_proc = [](fi_handle file) { return std::ftell(static_cast<std::FILE*>(file)); };
  return io;
}

// The size check before decoding: from the header where the library reads one alone, else (GIF) from the
// file's own block structure.
void CheckDeclaredSize(const FreeImageEntryPoints& api, FREE_IMAGE_FORMAT format, FIBITMAP* header,
                       std::string_view bytes) {
  // `bytes` matters only without a header, so a caller that has one may pass it empty.
  if (header != nullptr) {
    CheckImageSize(api.FreeImage_GetWidth(header), api.FreeImage_GetHeight(header));
  } else if (format == FIF_GIF) {
    const GifSize size = LargestGifFrame(bytes);
    CheckImageSize(size.width, size.height);
  }
}

// Checked before the library's reader sees the data, which takes in every scan even for the header alone.
bool TooManyScans(std::string_view jpeg) {
  return CountJpegScans(jpeg) > kMaxJpegScans;
}

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

// When loading throws, no object comes into being, so derived constructors can call Api() at once.
TFreeObject::TFreeObject(FreeImageLibrary& library) : library_(library) {
  library_.EnsureLoaded();
}

// Content decides, and the name is asked only when the content is not recognised. The name may
// yield a format whose reader is disabled, so the caller still has to ask CanRead.
FREE_IMAGE_FORMAT FileFormat(const FreeImageEntryPoints& api, const std::filesystem::path& path) {
  const FREE_IMAGE_FORMAT format = FileType(api, path);
  return format != FIF_UNKNOWN ? format : FormatOfName(api, path);
}

// Even the empty pointer carries the entry points in its deleter: a later reset changes the image
// but not the deleter, which would otherwise have a null `api` to unload through.
TFreeBitmap::TFreeBitmap(FreeImageLibrary& library)
    : TFreeObject(library), image_(OwnImage(Api(), nullptr)) {}

TFreeBitmap::~TFreeBitmap() = default;

// True means that the handler has taken over the old image. Without a handler, or when both images
// are the same, nothing is asked and the answer is false.
bool TFreeBitmap::DoChanging(FIBITMAP* old_image, FIBITMAP* new_image) {
  if (old_image == new_image || !on_changing_) return false;
  return on_changing_(old_image, new_image);
}

// Takes ownership of `image`. Null, which is how a failed load arrives here, returns false and
// leaves the current image and the handlers alone.
bool TFreeBitmap::Replace(FIBITMAP* image) {
  if (image == nullptr) return false;
  // An old image that a changing handler keeps is the handler's from now on.
  const bool kept = DoChanging(image_.get(), image);
  // Resetting to the pointer already held would unload the very image being kept, so it is
  // released first, as is an old image that the handler took.
  if (kept || image_.get() == image) (void)image_.release();
  image_.reset(image);
  Change();
  return true;
}

void TFreeBitmap::Change() {
  if (on_change_) on_change_();
}

// Works from the cheapest test to the dearest: format, JPEG scan count, declared size, and only
// then the pixels. A false result leaves the image held before in place.
bool TFreeBitmap::Load(const std::filesystem::path& path) {
  const FreeImageEntryPoints& api = Api();
  const FREE_IMAGE_FORMAT format = FileFormat(api, path);
  if (!Library().CanRead(format)) return false;
  if (format == FIF_JPEG && TooManyScans(ReadFile(path))) return false;
  if (api.FreeImage_FIFSupportsNoPixels(format)) {
    // This image serves the size check alone and is unloaded at the end of the block, before the
    // full load begins.
    const FreeImagePtr header = OwnImage(api, LoadFile(api, format, path, FIF_LOAD_NOPIXELS));
    if (header == nullptr) return false;
    CheckDeclaredSize(api, format, header.get(), {});
  } else {
    CheckDeclaredSize(api, format, nullptr, ReadFile(path));
  }
  return Replace(LoadFile(api, format, path, 0));
}

bool TFreeBitmap::LoadFromMemory(std::string_view bytes) {
  return LoadFromMemory(bytes, false);
}

bool TFreeBitmap::LoadHeaderFromMemory(std::string_view bytes) {
  return LoadFromMemory(bytes, true);
}

// With `header_only` the bitmap ends up with a size and resolution but no pixels. A format whose
// header cannot be read alone is decoded in full even then.
bool TFreeBitmap::LoadFromMemory(std::string_view bytes, bool header_only) {
  const FreeImageEntryPoints& api = Api();
  const TFreeMemoryIO memory(bytes, Library());
  const FREE_IMAGE_FORMAT format = memory.FileType();
  if (format == FIF_UNKNOWN || (format == FIF_JPEG && TooManyScans(bytes))) return false;
  if (api.FreeImage_FIFSupportsNoPixels(format)) {
    // The header gets a stream of its own, so that reading it does not move the position in
    // `memory`, from which the full load starts.
    const TFreeMemoryIO header_memory(bytes, Library());
    FreeImagePtr header =
        OwnImage(api, api.FreeImage_LoadFromMemory(format, header_memory.Handle(), FIF_LOAD_NOPIXELS));
    if (header == nullptr) return false;
    CheckDeclaredSize(api, format, header.get(), bytes);
    if (header_only) return Replace(header.release());
  } else {
    CheckDeclaredSize(api, format, nullptr, bytes);
  }
  return Replace(api.FreeImage_LoadFromMemory(format, memory.Handle(), 0));
}

unsigned TFreeBitmap::Width() const {
  return Api().FreeImage_GetWidth(image_.get());
}

unsigned TFreeBitmap::Height() const {
  return Api().FreeImage_GetHeight(image_.get());
}

// The library stores whole dots per metre, so the result is seldom a round number: 3780 gives
// 96.012. Compare it with a tolerance.
double TFreeBitmap::HorizontalResolution() const {
  return Api().FreeImage_GetDotsPerMeterX(image_.get()) * kMetresPerInch;
}

double TFreeBitmap::VerticalResolution() const {
  return Api().FreeImage_GetDotsPerMeterY(image_.get()) * kMetresPerInch;
}

TFreeMemoryIO::TFreeMemoryIO(std::string_view bytes, FreeImageLibrary& library) : TFreeObject(library) {
  memory_ = OpenMemory(Api(), bytes);
  if (memory_ == nullptr) throw EImageError("The image library could not open a memory stream.");
}

TFreeMemoryIO::~TFreeMemoryIO() {
  if (memory_ != nullptr) Api().FreeImage_CloseMemory(memory_);
}

// Goes by content alone, and reports a disabled format as unknown, so that callers need a single
// test.
FREE_IMAGE_FORMAT TFreeMemoryIO::FileType() const {
  const FREE_IMAGE_FORMAT format = Api().FreeImage_GetFileTypeFromMemory(memory_, 0);
  return Library().CanRead(format) ? format : FIF_UNKNOWN;
}

TFreeMultiBitmap::TFreeMultiBitmap(FreeImageLibrary& library) : TFreeObject(library) {}

TFreeMultiBitmap::~TFreeMultiBitmap() {
  Close();
}

// Whatever was open is closed first, even if the new bytes are then refused. `bytes` must stay
// alive until Close, because pages are read from them when they are locked.
bool TFreeMultiBitmap::OpenFromMemory(std::string_view bytes) {
  Close();
  const FreeImageEntryPoints& api = Api();
  auto memory = std::make_unique<TFreeMemoryIO>(bytes, Library());
  const FREE_IMAGE_FORMAT format = memory->FileType();
  if (format == FIF_UNKNOWN || (format == FIF_JPEG && TooManyScans(bytes))) return false;
  FIMULTIBITMAP* multi = api.FreeImage_LoadMultiBitmapFromMemory(format, memory->Handle(), 0);
  if (multi == nullptr) return false;
  multi_ = multi;
  // The stream must live as long as `multi_`, which reads from it; moving the pointer leaves the
  // stream object itself where it is.
  memory_ = std::move(memory);
  if (api.FreeImage_FIFSupportsNoPixels(format)) {
    header_memory_ = std::make_unique<TFreeMemoryIO>(bytes, Library());
    headers_ = api.FreeImage_LoadMultiBitmapFromMemory(format, header_memory_->Handle(), FIF_LOAD_NOPIXELS);
  } else {
    // There will be no headers to ask page by page, so the size is checked once here for the whole
    // file.
    CheckDeclaredSize(api, format, nullptr, bytes);
  }
  return true;
}

// Pages are read through a file opened here rather than by the library, which opens names in the narrow
// code page on Windows.
bool TFreeMultiBitmap::OpenPages(FREE_IMAGE_FORMAT format, const std::filesystem::path& path, int flags,
                                 FilePtr& file, FIMULTIBITMAP*& multi) const {
#ifdef _WIN32
  file.reset(_wfopen(path.c_str(), L"rb"));
#else
  file.reset(std::fopen(path.c_str(), "rb"));
#endif
  if (file == nullptr) return false;
  FreeImageIO io = FileIO();
  // The library goes on reading from the file when pages are locked, so `file` has to be a member
  // that outlives `multi`. After a failure here it is still open, and Close releases it.
  multi = Api().FreeImage_OpenMultiBitmapFromHandle(format, &io, file.get(), flags);
  return multi != nullptr;
}

bool TFreeMultiBitmap::Open(const std::filesystem::path& path) {
  Close();
  const FreeImageEntryPoints& api = Api();
  // Unlike FileFormat, this does not fall back on the file's name.
  const FREE_IMAGE_FORMAT format = FileType(api, path);
  if (!Library().CanRead(format)) return false;
  if (format == FIF_JPEG && TooManyScans(ReadFile(path))) return false;
  if (!OpenPages(format, path, 0, file_, multi_)) {
    Close();
    return false;
  }
  if (api.FreeImage_FIFSupportsNoPixels(format)) {
    // Uses a second FILE, because both openings seek and would disturb each other's position in a
    // shared one.
    OpenPages(format, path, FIF_LOAD_NOPIXELS, header_file_, headers_);
  } else {
    CheckDeclaredSize(api, format, nullptr, ReadFile(path));
  }
  return true;
}

int TFreeMultiBitmap::PageCount() const {
  return Api().FreeImage_GetPageCount(multi_);
}

void TFreeMultiBitmap::CheckPageSize(int index) {
  if (headers_ == nullptr) return;
  const FreeImageEntryPoints& api = Api();
  FIBITMAP* header = api.FreeImage_LockPage(headers_, index);
  if (header == nullptr) return;  // the real lock below reports it
  const unsigned width = api.FreeImage_GetWidth(header);
  const unsigned height = api.FreeImage_GetHeight(header);
  // The size is copied out before this call, as the header is no longer valid after it. Unlocking
  // comes before the check so that an exception cannot leave the page locked.
  api.FreeImage_UnlockPage(headers_, header, FALSE);
  CheckImageSize(width, height);
}

// Indexes count from 0 while the message about an unreadable page counts from 1: in a file of
// three pages, 0 to 2 are valid, and a failure at 2 names page 3. `target` should not still hold
// another locked page, since Replace would unload it instead of unlocking it.
void TFreeMultiBitmap::LockPage(int index, TFreeBitmap& target) {
  if (multi_ == nullptr) throw EImageError("No multi-page image is open.");
  if (index < 0 || index >= PageCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  CheckPageSize(index);
  FIBITMAP* page = Api().FreeImage_LockPage(multi_, index);
  if (page == nullptr)
    throw EImageError("Page " + std::to_string(index + 1) + " of the image could not be read.");
  target.Replace(page);
}

void TFreeMultiBitmap::UnlockPage(TFreeBitmap& target, bool changed) {
  if (multi_ == nullptr || !target.IsValid()) return;
  // Release makes the target give up the pointer, so that its deleter does not unload a page the
  // library has taken back.
  Api().FreeImage_UnlockPage(multi_, target.Release(), changed ? TRUE : FALSE);
}

// The two openings are closed before the streams and files they read from. Each handle is set to
// null as it is closed, so a second call finds nothing to do. `flags` apply to the pages only.
void TFreeMultiBitmap::Close(int flags) {
  const FreeImageEntryPoints& api = Api();
  if (headers_ != nullptr) api.FreeImage_CloseMultiBitmap(std::exchange(headers_, nullptr), 0);
  if (multi_ != nullptr) api.FreeImage_CloseMultiBitmap(std::exchange(multi_, nullptr), flags);
  header_memory_.reset();
  memory_.reset();
  header_file_.reset();
  file_.reset();
}

}  // namespace korvalen::render
