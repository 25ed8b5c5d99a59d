/*
 * Turns system error codes into text, finds the current user's SID, and builds and checks folder
 * security based on that SID. CurrentUserSid serves both sides: OwnerOnlySecurity puts the SID
 * into a descriptor for folders about to be created, and IsPrivateFolder compares the owner and
 * access list of an existing folder with it. Failing to read the user or to build the descriptor
 * throws with the system's text, while a folder that cannot be inspected counts as not private.
 */
#include "platform/windows/windows_system.h"

#include <aclapi.h>

#include <memory>
#include <stdexcept>

#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

bool SameSid(PSID sid, const std::vector<BYTE>& other) {
  return sid != nullptr && ::IsValidSid(sid) && ::EqualSid(sid, const_cast<BYTE*>(other.data()));
}

bool WellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  return ::IsWellKnownSid(sid, type) != FALSE;
}

// Whether the access list lets no one but the user in. The system's own account and the administrators
// may be named too: they can open every file whatever the list says, so naming them gives nothing away.
bool AllowsOnlyUser(const ACL* dacl, const std::vector<BYTE>& user) {
  if (dacl == nullptr) return false;  // no list at all: everyone may do everything
  // One unsuitable entry fails the whole list; an empty list passes, because it grants nobody
  // anything. Inheritance flags are not looked at, so an entry for another account that applies
  // only to children fails the folder too.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(const_cast<ACL*>(dacl), i, &ace)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // A deny entry only takes rights away. Any kind but the plain allow entry is refused, as the
    // cast below reads that layout alone.
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    PSID sid = const_cast<DWORD*>(&static_cast<const ACCESS_ALLOWED_ACE*>(ace)->SidStart);
    if (!SameSid(sid, user) && !WellKnown(sid, WinLocalSystemSid) &&
        !WellKnown(sid, WinBuiltinAdministratorsSid))
      return false;
  }
  return true;
}

}  // namespace

std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owner(buffer);
  std::wstring text(buffer != nullptr ? buffer : L"", size);
  // With English messages, code 5 arrives as "Access is denied." plus a line end and leaves here
  // as "Access is denied". A code without a message gives size 0, so the text is empty and the
  // number is reported instead.
  while (!text.empty() &&
         (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "system error " + std::to_string(code);
  return Narrow(text);
}

std::string LastErrorText() {
  return SystemErrorText(::GetLastError());
}

std::vector<BYTE> CurrentUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
    throw std::runtime_error("Cannot read the user of this process: " + LastErrorText());
  const UniqueHandle token_owner(token);
  // The first call has no buffer and is expected to fail; it only reports the size needed.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
    throw std::runtime_error("Cannot read the user of this process: " + LastErrorText());
  // The SID lies inside the buffer, so its bytes are copied out before the buffer goes.
  PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  const auto* first = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(first, first + ::GetLengthSid(sid));
}

bool IsPrivateFolder(const std::wstring& path) {
  // The attributes by name as well as by handle: Wine shows a Unix link as a reparse point only to the
  // former, and opens what it points at.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  // Backup semantics are required to open a folder at all. The attributes are checked again on the
  // handle, so that they describe the same object whose owner and list are read below.
  const UniqueHandle handle(
      ::CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return false;
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  PSID owner = nullptr;
  ACL* dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // The owner and the list point into this descriptor, so it must live until both are compared.
  const std::unique_ptr<void, LocalFreeDeleter> descriptor_owner(descriptor);
  const std::vector<BYTE> user = CurrentUserSid();
  return SameSid(owner, user) && AllowsOnlyUser(dacl, user);
}

OwnerOnlySecurity::OwnerOnlySecurity() : user_(CurrentUserSid()) {
  PSID user = user_.data();
  // The entry's size already counts the first four bytes of the SID, so this leaves four to spare:
  // a 28-byte SID gives 8 + 12 + 28 = 48 bytes where 44 are used.
  acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user));
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  // The descriptor keeps pointers to the SID and the list rather than copies, so both vectors must
  // stay unchanged while it is in use. Protecting the list keeps the parent folder's inheritable
  // entries out.
  if (!::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
      !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                               user) ||
      !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorOwner(&descriptor_, user, FALSE) ||
      !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    throw std::runtime_error("Cannot describe a private folder: " + LastErrorText());
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

std::wstring EnvironmentVariable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD size = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) return {};
    // On success the size leaves out the terminating zero; when the buffer is too small it
    // includes it. A value of 300 characters first returns 301, then 300 in a buffer of 301, and
    // is trimmed to 300.
    if (size < value.size()) {
      value.resize(size);
      return value;
    }
    value.resize(size);  // the size needed, with the terminating zero
  }
}

}  // namespace korvalen::platform
