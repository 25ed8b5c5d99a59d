#pragma once

#include <filesystem>
#include <string>

#include "platform/dynamic_library.h"
#include "render/image/free_image_entry_points.h"

namespace korvalen::render {

// The image library: "img.lib" in the program's folder when there is one, else the system's FreeImage.
// Loaded on first use and unloaded with this object; a failed load leaves everything as it was, so that the
// next use tries again.
//
// The library is old code that is fed downloaded files, so once loaded only the PNG, JPEG, TIFF, BMP and
// GIF readers stay enabled, and only those formats count as readable.
class FreeImageLibrary {
 public:
  // `after_load`, when given, is called after each successful load.
  FreeImageLibrary(std::filesystem::path folder, std::string system_file_name,
                   void (*after_load)() = nullptr);
  FreeImageLibrary(const FreeImageLibrary&) = delete;
  FreeImageLibrary& operator=(const FreeImageLibrary&) = delete;

  // Throws the loader's error when the file cannot be loaded, and "Symbol \"<name>\" was not found in
  // img.dll" when an entry point is missing (the library is then unloaded again).
  void EnsureLoaded();
  void Unload();
  bool Loaded() const { return library_.Loaded(); }
  // The library's functions; until loaded, each raises "img.dll is not loaded".
  const FreeImageEntryPoints& Api() const { return entry_points_; }
  // A known format whose reader is one of the enabled ones.
  bool CanRead(FREE_IMAGE_FORMAT format) const;

 private:
  void Load();
  void Harden(const platform::DynamicLibrary& library, const FreeImageEntryPoints& api) const;

  const std::filesystem::path folder_;
  const std::string system_file_name_;
  void (*const after_load_)();
  platform::DynamicLibrary library_;
  FreeImageEntryPoints entry_points_;
};

// The library of the running program, shared by the whole process; unloaded at exit.
FreeImageLibrary& ProcessFreeImage();

}  // namespace korvalen::render
