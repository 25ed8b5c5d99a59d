#include "render/image/free_image_library.h"

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <utility>

#include "platform/paths.h"

namespace korvalen::render {
namespace {

constexpr char kLibraryFile[] = "img.lib";
// Where the program folder has no img.lib: Linux's own package of the library; Windows has none, and its
// system folder is the only place looked in.
#ifdef _WIN32
constexpr char kSystemLibraryFile[] = "FreeImage.dll";
#else
constexpr char kSystemLibraryFile[] = "libfreeimage.so.3";
#endif
constexpr std::array kEnabledFormats = {FIF_PNG, FIF_JPEG, FIF_TIFF, FIF_BMP, FIF_GIF};

bool Enabled(FREE_IMAGE_FORMAT format) {
  for (const FREE_IMAGE_FORMAT enabled : kEnabledFormats) {
    if (format == enabled) return true;
  }
  return false;
}

}  // namespace

FreeImageLibrary::FreeImageLibrary(std::filesystem::path folder, std::string system_file_name,
                                   void (*after_load)())
    : folder_(std::move(folder)), system_file_name_(std::move(system_file_name)), after_load_(after_load) {}

void FreeImageLibrary::EnsureLoaded() {
  if (Loaded()) return;
  Load();
  if (after_load_ != nullptr) after_load_();
}

void FreeImageLibrary::Unload() {
  entry_points_ = FreeImageEntryPoints{};
  library_ = platform::DynamicLibrary();
}

bool FreeImageLibrary::CanRead(FREE_IMAGE_FORMAT format) const {
  return format != FIF_UNKNOWN && Enabled(format) && entry_points_.FreeImage_FIFSupportsReading(format);
}

// Everything is resolved into locals first: a missing entry point unloads the library with them and leaves
// this object on its stand-ins.
void FreeImageLibrary::Load() {
  const std::filesystem::path own = folder_ / kLibraryFile;
  // The system's library pulls in C++ and OpenMP libraries (OpenEXR, LibRaw) that keep state made while
  // they initialise; it is released like any other but stays mapped, so that state is never cut loose.
  platform::DynamicLibrary library =
      std::filesystem::exists(own)
          ? platform::DynamicLibrary(own)
          : platform::DynamicLibrary::System(system_file_name_, /*keep_mapped=*/true);
  FreeImageEntryPoints resolved;
#define KORVALEN_RESOLVE_ENTRY_POINT(name) FreeImageBinding::Resolve(library, #name, resolved.name);
  KORVALEN_FREE_IMAGE_ENTRY_POINTS(KORVALEN_RESOLVE_ENTRY_POINT)
#undef KORVALEN_RESOLVE_ENTRY_POINT
  Harden(library, resolved);
  library_ = std::move(library);
  entry_points_ = resolved;
}

void FreeImageLibrary::Harden(const platform::DynamicLibrary& library,
                              const FreeImageEntryPoints& api) const {
  // A disabled reader is no longer recognised by content, which keeps the weaker ones from claiming a file.
  const int count = api.FreeImage_GetFIFCount();
  for (int format = 0; format < count; ++format) {
    api.FreeImage_SetPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format),
                                   Enabled(static_cast<FREE_IMAGE_FORMAT>(format)) ? TRUE : FALSE);
  }
  // The TIFF reader underneath writes a line to stderr for every tag it does not know, dozens a page; a
  // page that does not decode is reported by the library's own result.
  using Handler = void (*)(const char*, const char*, va_list);
  using SetHandler = Handler (*)(Handler);
  for (const char* name : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"}) {
    if (void* set = library.Symbol(name); set != nullptr) reinterpret_cast<SetHandler>(set)(nullptr);
  }
}

namespace {

void UnloadProcessLibrary() {
  ProcessFreeImage().Unload();
}

void RegisterUnloadAtExit() {
  static const bool registered = std::atexit(&UnloadProcessLibrary) == 0;
  (void)registered;
}

}  // namespace

FreeImageLibrary& ProcessFreeImage() {
  // Never destroyed: the libraries that the image library brings in register their static destructors when
  // they are loaded, so they would run before a destructor of this object. Unloading is registered at exit
  // once the library is loaded instead, which puts it before them.
  static FreeImageLibrary* const library =
      new FreeImageLibrary(platform::ProgramFolder(), kSystemLibraryFile, &RegisterUnloadAtExit);
  return *library;
}

}  // namespace korvalen::render
