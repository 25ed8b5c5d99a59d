#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace korvalen::platform {

// Owns a kernel handle and closes it on every way out. Null and INVALID_HANDLE_VALUE both mean none: the
// system's functions give one or the other when they fail.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(Valid(handle) ? handle : nullptr) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = Valid(handle) ? handle : nullptr;
  }

 private:
  static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

  HANDLE handle_ = nullptr;
};

// Frees memory the system allocated for a result with LocalAlloc; for std::unique_ptr.
struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

// The system's text for an error code, in the style of strerror: "Access is denied", no full stop, no line
// end.
std::string SystemErrorText(DWORD code);
// The same for GetLastError.
std::string LastErrorText();

// The value of one of the process's environment variables; empty when it is not set.
std::wstring EnvironmentVariable(const wchar_t* name);

// The security identifier of the user this process runs as; throws std::runtime_error when the process's
// token cannot be read.
std::vector<BYTE> CurrentUserSid();

// Whether `path` is a real folder (not a junction or link) owned by this process's user that allows no
// other user anything.
bool IsPrivateFolder(const std::wstring& path);

// Security for a folder that only this process's user may use: owned by the user, inheriting nothing from
// the folder it is made in, and handed down to everything made inside it.
class OwnerOnlySecurity {
 public:
  // Throws std::runtime_error when the process's user cannot be read.
  OwnerOnlySecurity();
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  std::vector<BYTE> user_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace korvalen::platform
