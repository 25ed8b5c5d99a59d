#include <dlfcn.h>

#include <stdexcept>

#include "platform/dynamic_library.h"

namespace korvalen::platform {

DynamicLibrary::DynamicLibrary(const std::filesystem::path& absolute_path, bool keep_mapped) {
  if (!absolute_path.is_absolute())
    throw std::runtime_error("not an absolute path: " + absolute_path.string());
  handle_ = dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL | (keep_mapped ? RTLD_NODELETE : 0));
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw std::runtime_error(why != nullptr ? why : "cannot load " + absolute_path.string());
  }
}

DynamicLibrary DynamicLibrary::System(const std::string& file_name, bool keep_mapped) {
  // A bare name without a folder: dlopen searches only the system's folders for it, never the current one.
  if (file_name.find('/') != std::string::npos)
    throw std::runtime_error("not a bare library name: " + file_name);
  // A system library binds its functions on first call, as it does when a program links it.
  void* handle = dlopen(file_name.c_str(), RTLD_LAZY | RTLD_LOCAL | (keep_mapped ? RTLD_NODELETE : 0));
  if (handle == nullptr) {
    const char* why = dlerror();
    throw std::runtime_error(why != nullptr ? why : "cannot load " + file_name);
  }
  return DynamicLibrary(handle);
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace korvalen::platform
