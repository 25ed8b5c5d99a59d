/*
 * Finds the folder of the running executable and the user's local application data folder. The
 * latter is sought from the shell, then from the environment, and finally falls back to the
 * program's folder.
 */
#include <windows.h>
// Needs <windows.h> before it.
#include <shlobj.h>

#include <string>
#include <system_error>

#include "platform/paths.h"
#include "platform/windows/windows_system.h"

namespace korvalen::platform {
namespace {

struct CoTaskMemory {
  wchar_t* text = nullptr;
  // Runs whether or not the shell call succeeded; CoTaskMemFree accepts null.
  ~CoTaskMemory() { ::CoTaskMemFree(text); }
};

}  // namespace

std::filesystem::path ProgramFolder() {
  // The name can be longer than MAX_PATH: the buffer grows until the whole name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) break;
    // A truncated name returns the full buffer size, so only a smaller result is complete.
    // Otherwise the buffer doubles, from 260 to 520 and so on.
    if (size < name.size()) {
      name.resize(size);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
  std::error_code error;
  return std::filesystem::current_path(error);
}

std::filesystem::path LocalAppDataFolder() {
  CoTaskMemory known;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known.text) == S_OK) {
    std::filesystem::path folder(known.text);
    if (folder.is_absolute()) return folder;
  }
  const std::filesystem::path from_environment(EnvironmentVariable(L"LOCALAPPDATA"));
  // An empty path is not absolute, so it also falls through.
  if (from_environment.is_absolute()) return from_environment;
  return ProgramFolder();
}

}  // namespace korvalen::platform
