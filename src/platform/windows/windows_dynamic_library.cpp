/*
 * Loads libraries either from an absolute path or by bare name from the system folder, and owns
 * the resulting handle. Each load can also pin the module, so that code and pointers from it stay
 * valid after the owner has released its handle. Failures to load or pin become std::runtime_error
 * with the system's reason, while a failed symbol lookup gives null.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/dynamic_library.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

HMODULE Module(void* handle) {
  return static_cast<HMODULE>(handle);
}

// Reads the thread's last error, so it has to run before another system call can replace that
// value.
std::string LoadFailure(const std::string& name) {
  return "cannot load " + name + ": " + LastErrorText();
}

// Keeps the library in memory until the process ends, whatever FreeLibrary is called later.
void Pin(HMODULE module, const std::string& name) {
  HMODULE pinned = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the module instead of a name; a
  // module handle is its base address, so the cast serves.
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<const wchar_t*>(module), &pinned)) {
    // The reason is taken before FreeLibrary can change it. The module is freed here because no
    // DynamicLibrary owns it yet, so no destructor would do it.
    const std::string why = LoadFailure(name);
    ::FreeLibrary(module);
    throw std::runtime_error(why);
  }
}

}  // namespace

DynamicLibrary::DynamicLibrary(const std::filesystem::path& absolute_path, bool keep_mapped) {
  const std::string name = Narrow(absolute_path.native());
  if (!absolute_path.is_absolute()) throw std::runtime_error("not an absolute path: " + name);
  // The libraries it needs come from its own folder and the system's, never from the current folder or
  // the PATH, where a job's files could be.
  HMODULE module = ::LoadLibraryExW(absolute_path.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) throw std::runtime_error(LoadFailure(name));
  if (keep_mapped) Pin(module, name);
  handle_ = module;
}

DynamicLibrary DynamicLibrary::System(const std::string& file_name, bool keep_mapped) {
  // A separator or a drive colon would let the name lead out of the system folder: "sub\\a.dll"
  // and "C:a.dll" are both refused.
  if (file_name.find_first_of("/\\:") != std::string::npos)
    throw std::runtime_error("not a bare library name: " + file_name);
  HMODULE module = ::LoadLibraryExW(Widen(file_name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) throw std::runtime_error(LoadFailure(file_name));
  if (keep_mapped) Pin(module, file_name);
  return DynamicLibrary(module);
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    // The library held so far is released first; the source is left with null, so only one object
    // frees the handle.
    if (handle_ != nullptr) ::FreeLibrary(Module(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(Module(handle_));
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(Module(handle_), name));
}

}  // namespace korvalen::platform
