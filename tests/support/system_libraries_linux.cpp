/*
 * Gives the loading tests names and texts that fit glibc's loader. The names are constants, while
 * the zlib path and the loaded check ask dlopen() and close the handle they get.
 */
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <stdexcept>

#include "support/system_libraries.h"

namespace korvalen::test {

std::vector<std::string> PathsNotAbsolute() {
  return {"libc.so.6", "lib/libc.so.6", "./libc.so.6"};
}

std::vector<std::string> NamesNotBare() {
  return {"../libc.so.6", "/usr/lib/libc.so.6", "./libc.so.6"};
}

SystemLibrary LibraryOfTheSystem() {
  return {"libc.so.6", "getpid"};
}

int ThisProcessId() {
  return ::getpid();
}

// Where the loader finds zlib, which is not linked into the test program's code under test.
LibraryFile LibraryFileOfTheSystem() {
  void* handle = ::dlopen("libz.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(::dlerror());
  link_map* map = nullptr;
  const bool found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0;
  // Copied into a string before dlclose(), because the link map belongs to the handle and may go
  // with it.
  const std::string file = found ? map->l_name : "";
  ::dlclose(handle);
  // Empty when dlinfo() failed as well; thrown only now, when the handle is already closed.
  if (file.empty()) throw std::runtime_error("libz.so.1 has no file");
  return {file, "zlibVersion"};
}

std::string LibraryFileName(const std::string& stem) {
  return "lib" + stem + ".so";
}

std::string MissingLibraryText(const std::filesystem::path& missing) {
  return missing.string() + ": cannot open shared object file: No such file or directory";
}

std::vector<std::string> LibrariesNotLoaded() {
  return {"libBrokenLocale.so.1", "libanl.so.1"};
}

bool IsLoaded(const std::string& name) {
  // RTLD_NOLOAD gives a handle only for a library already in memory. That handle counts as a
  // reference, so it is closed again or the library could not be unloaded later.
  void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace korvalen::test
