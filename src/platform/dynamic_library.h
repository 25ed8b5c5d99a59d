#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace korvalen::platform {

// A shared library loaded by absolute path, unloaded with its owner. Libraries are never searched for in
// the current folder or a job folder.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  // Throws std::runtime_error with the loader's text when the file cannot be loaded.
  // `keep_mapped`: the code stays in memory after the owner ends (RTLD_NODELETE; pinned on Windows), for
  // libraries such as GTK that register process-wide state and cannot be unloaded safely.
  explicit DynamicLibrary(const std::filesystem::path& absolute_path, bool keep_mapped = false);
  // A library of the system by its file name ("libfoo.so.3", "winspool.drv"), found by the loader's own
  // search of the system's folders (System32 only on Windows). Throws like the constructor; `keep_mapped` as
  // there.
  static DynamicLibrary System(const std::string& file_name, bool keep_mapped = false);
  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  bool Loaded() const { return handle_ != nullptr; }
  // nullptr when the library has no such symbol.
  void* Symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}

  void* handle_ = nullptr;
};

}  // namespace korvalen::platform
