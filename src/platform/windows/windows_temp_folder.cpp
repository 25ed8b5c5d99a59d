/*
 * Locates the per-user private folder under the system's temporary path and provides a millisecond
 * tick count. Both public folder functions build the same path from the temporary path and the
 * user's SID, then refuse a folder that fails the privacy check. They differ when it is absent:
 * one creates it, the other returns nothing.
 */
#include <windows.h>
// Needs <windows.h> before it.
#include <sddl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/temp_folder.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

std::wstring UserSidText() {
  std::vector<BYTE> sid = CurrentUserSid();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text))
    throw std::runtime_error("Cannot read the user of this process: " + LastErrorText());
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owner(text);
  // The returned string is built before the owner frees the system's buffer.
  return text;
}

// GetTempPathW takes the folder from TMP or TEMP, as the user's programs expect.
std::wstring TempPath() {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD size = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (size == 0) throw std::runtime_error("Cannot find the temporary folder: " + LastErrorText());
    // A 300-character path returns 301 from the first buffer of 261, which grows to 302; the next
    // call returns 300 and the string is trimmed to that.
    if (size < path.size()) {
      path.resize(size);
      return path;
    }
    path.resize(size + 1);
  }
}

std::filesystem::path PrivateTempFolderPath() {
  return std::filesystem::path(TempPath()) / (L"korvalen-" + UserSidText());
}

// A real folder (not a junction or link) owned by this user and closed to others.
void CheckPrivate(const std::filesystem::path& folder) {
  if (!IsPrivateFolder(folder.native()))
    throw std::runtime_error("The temporary folder " + Narrow(folder.native()) +
                             " is not a private folder of this user; remove it and try again");
}

}  // namespace

std::filesystem::path PrivateTempFolder() {
  const std::filesystem::path folder = PrivateTempFolderPath();
  OwnerOnlySecurity security;
  // An existing folder is accepted here because later runs reuse it. The security applies only to
  // a folder made by this call, so the check below must follow in both cases.
  if (!::CreateDirectoryW(folder.c_str(), security.get()) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    throw std::runtime_error("Cannot create the temporary folder " + Narrow(folder.native()) + ": " +
                             LastErrorText());
  CheckPrivate(folder);
  return folder;
}

std::optional<std::filesystem::path> ExistingPrivateTempFolder() {
  const std::filesystem::path folder = PrivateTempFolderPath();
  // Attributes that cannot be read count as no folder, but one that exists and is not private
  // throws.
  if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  CheckPrivate(folder);
  return folder;
}

uint32_t TickCount() {
  // Wraps to zero after about 49.7 days; unsigned subtraction still gives the elapsed time across
  // one wrap, as 10 - 4294967290 gives 16.
  return ::GetTickCount();
}

}  // namespace korvalen::platform
