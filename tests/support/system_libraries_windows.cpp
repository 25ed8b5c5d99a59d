/*
 * Gives the loading tests names, paths and texts that fit the Windows loader, asking the system
 * for its folder and for the state of a module.
 */
#include <windows.h>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "support/system_libraries.h"

namespace korvalen::test {
namespace {

std::filesystem::path SystemFolder() {
  wchar_t folder[MAX_PATH];
  // The call returns the length without the closing null, which is just what the string needs.
  return std::wstring(folder, ::GetSystemDirectoryW(folder, MAX_PATH));
}

}  // namespace

std::vector<std::string> PathsNotAbsolute() {
  // The second has a root but no drive, and the third is relative to the current folder of drive
  // C, so neither is absolute.
  return {"kernel32.dll", "\\Windows\\kernel32.dll", "C:kernel32.dll"};
}

std::vector<std::string> NamesNotBare() {
  return {"..\\kernel32.dll", "C:\\Windows\\System32\\kernel32.dll", "C:kernel32.dll",
          "System32/kernel32.dll"};
}

SystemLibrary LibraryOfTheSystem() {
  return {"kernel32.dll", "GetCurrentProcessId"};
}

int ThisProcessId() {
  return static_cast<int>(::GetCurrentProcessId());
}

LibraryFile LibraryFileOfTheSystem() {
  return {SystemFolder() / "version.dll", "GetFileVersionInfoSizeW"};
}

std::string LibraryFileName(const std::string& stem) {
  return stem + ".dll";
}

std::string MissingLibraryText(const std::filesystem::path& missing) {
  return "cannot load " + platform::Narrow(missing.native()) + ": " +
         platform::SystemErrorText(ERROR_MOD_NOT_FOUND);
}

std::vector<std::string> LibrariesNotLoaded() {
  return {"msimg32.dll", "wtsapi32.dll"};
}

bool IsLoaded(const std::string& name) {
  // GetModuleHandleW adds no reference to the module, so there is nothing to release here.
  return ::GetModuleHandleW(platform::Widen(name).c_str()) != nullptr;
}

}  // namespace korvalen::test
