/*
 * Reads whole files under a size limit, replaces files in one step, and appends to a log. Reading
 * reports failures as FileReadError with a kind, replacing throws std::runtime_error, and the
 * folder and log functions ignore failures because they are noexcept helpers. A local handle owner
 * closes the file on each way out, including exceptions.
 */
#include <windows.h>

#include <algorithm>
#include <random>

#include "platform/file_access.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Safe to repeat: a handle already closed, or never opened, counts as closed. The destructor can
  // therefore follow an explicit Close without closing twice.
  bool Close() {
    const bool closed = handle_ == INVALID_HANDLE_VALUE || ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

std::string SystemText(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// The checks come before the buffer is touched, so text keeps its old content unless reading has
// begun; a read that fails midway leaves it partly filled.
void ReadRegularFile(const std::filesystem::path& file, std::size_t max_bytes, std::string& text) {
  // Opening a named pipe or a device in the file's place could wait on it: the kind is checked first.
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    throw FileReadError(IsMissing(error) ? FileProblem::kMissing : FileProblem::kUnreadable,
                        SystemText(error));
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    throw FileReadError(FileProblem::kNotRegular, "");
  // Other programs may read, rename or delete the file meanwhile, but not open it for writing; the
  // open fails if one already has it open so.
  FileHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    const DWORD error = ::GetLastError();
    throw FileReadError(IsMissing(error) ? FileProblem::kMissing : FileProblem::kUnreadable,
                        SystemText(error));
  }
  LARGE_INTEGER size{};
  // The path may name something else by now than when its attributes were read, so the opened
  // handle itself is checked.
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK || ::GetFileSizeEx(handle.get(), &size) == 0)
    throw FileReadError(FileProblem::kNotRegular, "");
  if (static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    throw FileReadError(FileProblem::kTooLarge, "");
  text.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD got = 0;
    // Reads go in pieces of at most 1 MiB, which also keeps the count within a DWORD: a file of
    // 2.5 MiB takes at least three reads.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
    if (::ReadFile(handle.get(), text.data() + done, wanted, &got, nullptr) == 0)
      throw FileReadError(FileProblem::kUnreadable, SystemText(::GetLastError()));
    // Zero bytes means the file ended earlier than its measured size; the final resize drops the
    // unfilled tail.
    if (got == 0) break;
    done += got;
  }
  text.resize(done);
}

void ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  // The folder is the user's own (local application data), so the new file inherits a DACL closed to
  // others; the name only has to be one nobody else is writing at the same moment.
  std::random_device random;
  // The temporary file sits beside the target, so the move is a rename within one folder and not a
  // copy. For "a.json" the name looks like ".a.json.12345.tmp".
  const std::filesystem::path temp =
      file.parent_path() / (L"." + file.filename().wstring() + L"." + std::to_wstring(random()) + L".tmp");
  // CREATE_NEW fails if the name is taken, so an existing file is never overwritten.
  FileHandle handle(
      ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) throw std::runtime_error(SystemText(::GetLastError()));
  DWORD written = 0;
  // The bytes are flushed to disk before the rename, so the final name does not come to stand for
  // data still in the cache.
  bool ok =
      bytes.size() <= MAXDWORD &&
      ::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size() && ::FlushFileBuffers(handle.get()) != 0;
  DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
  // Close stands first so that it runs even after a failed write: the file is opened without
  // sharing, and neither the move nor the deletion could proceed while it is open.
  ok = handle.Close() && ok;
  if (ok &&
      ::MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    // Saved at once, since deleting the temporary file may change the last error.
    error = ::GetLastError();
    ok = false;
  }
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    throw std::runtime_error(SystemText(error));
  }
}

void MakeOwnFolder(const std::filesystem::path& folder) noexcept {
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

// A link in the file's place is opened as itself and then refused: the log never lands elsewhere.
void AppendToLog(const std::filesystem::path& file, std::string_view text) noexcept {
  // With append access alone, each write lands at the current end of the file, so several
  // processes can share the log without overwriting one another.
  FileHandle log(::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!log || !::GetFileInformationByHandle(log.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return;
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!::WriteFile(log.get(), text.data(), size, &written, nullptr) || written == 0) return;
    // A write may take fewer bytes than asked; the loop goes on with the rest.
    text.remove_prefix(written);
  }
}

}  // namespace korvalen::platform
