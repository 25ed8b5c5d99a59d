#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/own_file.h"
#include "platform/windows/windows_system.h"

namespace korvalen::platform {

namespace {

HANDLE HandleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// The file inherits the folder's access list: the program's folders are the user's own. A link in the
// file's place is opened as itself and then refused.
OwnFile::OwnFile(const std::filesystem::path& file)
    : handle_(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))) {
  if (HandleOf(handle_) == INVALID_HANDLE_VALUE) throw std::runtime_error(LastErrorText());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(handle_), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      ::GetFileType(HandleOf(handle_)) != FILE_TYPE_DISK) {
    ::CloseHandle(HandleOf(handle_));
    throw std::runtime_error(SystemErrorText(ERROR_ACCESS_DENIED));
  }
}

OwnFile::~OwnFile() {
  ::CloseHandle(HandleOf(handle_));
}

void OwnFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(HandleOf(handle_), bytes.data(), size, &written, nullptr) || written == 0)
      throw std::runtime_error(LastErrorText());
    bytes.remove_prefix(written);
  }
}

}  // namespace korvalen::platform
