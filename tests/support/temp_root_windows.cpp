#include <windows.h>
// These need <windows.h> before them.
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "support/temp_root.h"
#include "support/wait_until.h"

namespace korvalen::test {
namespace {

namespace fs = std::filesystem;

std::wstring UserSidText() {
  std::vector<BYTE> sid = platform::CurrentUserSid();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) throw std::runtime_error("no SID text");
  const std::unique_ptr<wchar_t, platform::LocalFreeDeleter> owner(text);
  return text;
}

void MakeFolder(const fs::path& folder, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
    throw std::runtime_error("bad security descriptor");
  const std::unique_ptr<void, platform::LocalFreeDeleter> owner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  if (!::CreateDirectoryW(folder.c_str(), &attributes))
    throw std::runtime_error("cannot make " + folder.string());
}

// Wine makes no reparse points; it shows a link of the Unix file system as one, and it runs Unix programs
// such as "ln". Not through ChildProcess: Wine cannot put a Unix process in a job. The process it reports
// ends before the Unix program has done its work, so the callers wait for the work itself.
bool RunUnixUnderWine(const std::string& program, const std::string& options,
                      const std::vector<fs::path>& paths) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const FARPROC address = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  const fs::path file = L"Z:\\bin\\" + platform::Widen(program);
  if (address == nullptr || !fs::exists(file)) return false;
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(address));
  std::string line = program + " " + options;
  for (const fs::path& path : paths) {
    char* name = unix_name(path.c_str());
    line.append(" \"").append(name != nullptr ? name : "").append("\"");
    ::HeapFree(::GetProcessHeap(), 0, name);
  }
  std::wstring wide_line = platform::Widen(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(file.c_str(), wide_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
    return false;
  const platform::UniqueHandle process(started.hProcess);
  const platform::UniqueHandle thread(started.hThread);
  ::WaitForSingleObject(process.get(), INFINITE);
  return true;
}

// The Unix side's change reaches Wine's view of the file a little later.
void WaitForAttributes(const fs::path& path, const std::function<bool(DWORD)>& wanted,
                       const std::string& what) {
  WaitUntil([&] { return wanted(::GetFileAttributesW(path.c_str())); }, std::chrono::seconds(60), what);
}

// The links made by "ln" under Wine, which its RemoveDirectoryW would follow to remove what they point at.
std::set<fs::path>& UnixLinks() {
  static std::set<fs::path> links;
  return links;
}

bool MakeUnixLinkUnderWine(const fs::path& link, const fs::path& target) {
  if (!RunUnixUnderWine("ln", "-s", {target, link})) return false;
  WaitForAttributes(
      link,
      [](DWORD attributes) {
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      },
      "the link " + link.string() + " to show as a reparse point");
  UnixLinks().insert(link);
  return true;
}

bool SetMountPoint(const fs::path& folder, const fs::path& target) {
  const platform::UniqueHandle handle(::CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                    nullptr));
  const std::wstring substitute = L"\\??\\" + target.native();
  const auto bytes = [](const std::wstring& text) {
    return static_cast<WORD>(text.size() * sizeof(wchar_t));
  };
  // REPARSE_DATA_BUFFER's mount point form: the substitute name and an empty print name, each ending in a
  // null character.
  std::vector<WORD> buffer(8 + substitute.size() + 2, 0);
  auto* header = reinterpret_cast<DWORD*>(buffer.data());
  header[0] = IO_REPARSE_TAG_MOUNT_POINT;
  buffer[2] = static_cast<WORD>(8 + bytes(substitute) + 2 * sizeof(wchar_t));  // data length
  buffer[4] = 0;                                                               // substitute offset
  buffer[5] = bytes(substitute);
  buffer[6] = static_cast<WORD>(bytes(substitute) + sizeof(wchar_t));  // print name offset
  buffer[7] = 0;
  std::copy(substitute.begin(), substitute.end(), buffer.begin() + 8);
  DWORD returned = 0;
  return handle && ::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                     static_cast<DWORD>(8 + buffer[2]), nullptr, 0, &returned, nullptr);
}

}  // namespace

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

void MakeFolderOthersMayRead(const fs::path& folder) {
  MakeFolder(folder, L"D:P(A;OICI;FA;;;" + UserSidText() + L")(A;OICI;FR;;;WD)");
}

// The administrators may own what an administrator makes; everyone else gets every new folder.
bool MakeFolderOfAnotherOwner(const fs::path& folder) {
  MakeFolder(folder, L"O:WDD:P(A;OICI;FA;;;" + UserSidText() + L")");
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const platform::UniqueHandle handle(::CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (::GetSecurityInfo(handle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS)
    throw std::runtime_error("cannot read the owner of " + folder.string());
  const std::unique_ptr<void, platform::LocalFreeDeleter> descriptor_owner(descriptor);
  std::vector<BYTE> user = platform::CurrentUserSid();
  return !::EqualSid(owner, user.data());
}

// A junction as a user without privileges makes one: a folder with a mount point set on it; else the link
// of the Unix file system under Wine.
bool MakeFolderLink(const fs::path& folder, const fs::path& target) {
  if (::CreateDirectoryW(folder.c_str(), nullptr)) {
    if (SetMountPoint(folder, target)) return true;
    ::RemoveDirectoryW(folder.c_str());
  }
  return MakeUnixLinkUnderWine(folder, target);
}

void RemoveLink(const fs::path& link) {
  if (UnixLinks().erase(link) == 0) {
    ::RemoveDirectoryW(link.c_str());
    return;
  }
  RunUnixUnderWine("rm", "-f", {link});
  WaitForAttributes(
      link, [](DWORD attributes) { return attributes == INVALID_FILE_ATTRIBUTES; },
      "the link " + link.string() + " to go");
}

uint32_t SystemTickCount() {
  return static_cast<uint32_t>(::GetTickCount64());
}

}  // namespace korvalen::test
