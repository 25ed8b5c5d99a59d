#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include <string>

#include "platform/program_files.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {

// The list holds whether or not a type is registered on this computer; the system's own check adds the types
// that installed programs registered as unsafe.
bool IsProgramFile(const std::filesystem::path& name) {
  const std::wstring extension = name.extension().wstring();
  if (extension.empty()) return false;
  std::wstring lower = extension;
  ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  return IsListedProgramExtension(Narrow(lower)) || ::AssocIsDangerous(extension.c_str());
}

}  // namespace korvalen::platform
