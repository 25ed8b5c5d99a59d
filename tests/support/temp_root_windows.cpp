#include <windows.h>
// These need <windows.h> before them.
#include <sddl.h>

#include <memory>
#include <stdexcept>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "support/temp_root.h"

namespace korvalen::test {

TempRoot::TempRoot() {
  env_.Set("TMP", dir_.path().string());
  env_.Set("TEMP", dir_.path().string());
}

std::string PrivateFolderName() {
  std::vector<BYTE> sid = platform::CurrentUserSid();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) throw std::runtime_error("no SID text");
  const std::unique_ptr<wchar_t, platform::LocalFreeDeleter> owner(text);
  return "korvalen-" + platform::Narrow(text);
}

bool IsOwnFolder(const std::filesystem::path& folder) {
  return platform::IsPrivateFolder(folder.native());
}

// A run holds its lock on a file of its own, which goes with the run.
std::vector<std::string> RunFolderMarks() {
  return {"journal", "lock"};
}

void MakeReadOnly(const std::filesystem::path& file) {
  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
}

}  // namespace korvalen::test
