#include <windows.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/run_folder.h"
#include "platform/run_journal.h"
#include "platform/temp_folder.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

// The journal is also the mark of a run that is alive or was killed: a run that ended removes it before its
// lock, and a folder being made has none until it is locked. The lock is a file the run keeps open without
// sharing it; the system closes it when the run is killed. Only a folder with a journal and a lock file
// that nobody holds is swept.
constexpr const wchar_t* kJournal = L"journal";
constexpr const wchar_t* kJournalNext = L"journal.new";
constexpr const wchar_t* kLock = L"lock";
constexpr std::wstring_view kRunPrefix = L"run-";
// The longest journal a run can write; a bigger file is not one of ours.
constexpr int kNameAttempts = 100;

std::string Text(const std::filesystem::path& path) {
  return Narrow(path.native());
}

// The entries of a folder, without "." and "..", with their attributes.
std::vector<WIN32_FIND_DATAW> FolderEntries(const std::filesystem::path& folder) {
  std::vector<WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") entries.push_back(entry);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return entries;
}

// Removes a file or a folder with everything in it. A junction or link is removed itself, never what it
// points at.
void RemoveTree(const std::filesystem::path& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileW(path.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    for (const WIN32_FIND_DATAW& entry : FolderEntries(path))
      RemoveTree(path / entry.cFileName, entry.dwFileAttributes);
  }
  ::RemoveDirectoryW(path.c_str());
}

bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// A name for a run's folder that no other run is likely to pick at the same moment.
std::wstring RandomRunName() {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  std::wstring name(kRunPrefix);
  for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
  return name;
}

std::filesystem::path MakeRunFolder() {
  const std::filesystem::path base = PrivateTempFolder();
  OwnerOnlySecurity security;
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < kNameAttempts && error == ERROR_ALREADY_EXISTS; ++attempt) {
    std::filesystem::path folder = base / RandomRunName();
    if (::CreateDirectoryW(folder.c_str(), security.get())) return folder;
    error = ::GetLastError();
  }
  throw std::runtime_error("Cannot create a working folder in the temporary folder: " +
                           SystemErrorText(error));
}

// Marks an open file to go when its handle is closed.
void DeleteOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

bool WriteAll(HANDLE file, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1 << 20));
    DWORD done = 0;
    if (!::WriteFile(file, text.data() + written, chunk, &done, nullptr) || done == 0) return false;
    written += done;
  }
  return true;
}

std::vector<std::string> ReadJournal(const std::filesystem::path& folder) {
  const UniqueHandle file(::CreateFileW((folder / kJournal).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!file || !::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    throw std::runtime_error("no journal");
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
      throw std::runtime_error("unreadable journal");
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > kMaxJournalBytes) throw std::runtime_error("journal too large");
  }
  return JournalLines(text);
}

// Sweeps one entry of the private temporary folder when it is the folder of a run that ended without
// tidying up.
void SweepIfEnded(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& undo) {
  if (!IsPrivateFolder(folder.native())) return;
  // No journal: a folder being made, or the kept files of a run that ended.
  if (::GetFileAttributesW((folder / kJournal).c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // Held while the changes are put right, so that two starts never undo the same run at once.
  UniqueHandle lock(::CreateFileW((folder / kLock).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!lock) return;  // a live run holds it, or the run ended and took it away
  std::vector<std::string> changes;
  try {
    changes = ReadJournal(folder);
  } catch (const std::exception&) {
    return;
  }
  for (const std::string& change : changes) {
    try {
      if (!undo(change)) return;
    } catch (const std::exception&) {
      return;
    }
  }
  for (const WIN32_FIND_DATAW& entry : FolderEntries(folder)) {
    if (std::wstring_view(entry.cFileName) != kLock)
      RemoveTree(folder / entry.cFileName, entry.dwFileAttributes);
  }
  DeleteOnClose(lock.get());
  lock.Reset();
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

struct RunFolder::Lock {
  UniqueHandle file;  // open with no sharing
};

RunFolder::RunFolder() : path_(MakeRunFolder()), lock_(std::make_unique<Lock>()) {
  lock_->file.Reset(::CreateFileW((path_ / kLock).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!lock_->file || !IsPrivateFolder(path_.native()))
    throw std::runtime_error("The working folder " + Text(path_) + " is not a private folder of this user");
  WriteJournal();
}

RunFolder::~RunFolder() {
  RemoveAllBut(path_);
  // Changes that could not be put right stay journaled, and the lock file stays for the next start to
  // take: it tries again.
  if (!journal_.empty()) return;
  ::DeleteFileW((path_ / kJournal).c_str());
  DeleteOnClose(lock_->file.get());
  lock_->file.Reset();
  if (kept_.empty()) ::RemoveDirectoryW(path_.c_str());
}

// Written beside and renamed into place, so that a run killed while writing leaves the old journal or the
// new one, never half of either.
void RunFolder::WriteJournal() const {
  std::string text;
  for (const auto& [entry, undo] : journal_) text.append(undo).append("\n");
  const std::filesystem::path next = path_ / kJournalNext;
  bool written = false;
  {
    const UniqueHandle file(::CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    written = file && WriteAll(file.get(), text) && ::FlushFileBuffers(file.get());
  }
  if (!written || !::MoveFileExW(next.c_str(), (path_ / kJournal).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw std::runtime_error("Cannot write the journal of the working folder " + Text(path_) + ": " +
                             LastErrorText());
}

// Everything below `folder` goes except the kept files and the folders that lead to them, and the run's own
// journal and lock.
void RunFolder::RemoveAllBut(const std::filesystem::path& folder) const {
  for (const WIN32_FIND_DATAW& entry : FolderEntries(folder)) {
    const std::wstring_view name = entry.cFileName;
    if (folder == path_ && (name == kJournal || name == kLock)) continue;
    const std::filesystem::path normal = (folder / name).lexically_normal();
    if (kept_.contains(normal)) continue;
    const bool leads_to_kept =
        std::any_of(kept_.begin(), kept_.end(), [&](const std::filesystem::path& kept) {
          const auto relative = kept.lexically_relative(normal);
          return !relative.empty() && *relative.begin() != "..";
        });
    if (leads_to_kept && IsRealFolder(entry.dwFileAttributes)) {
      RemoveAllBut(normal);
    } else {
      RemoveTree(normal, entry.dwFileAttributes);
    }
  }
}

void SweepEndedRuns(const std::function<bool(const std::string& undo)>& undo) {
  const std::optional<std::filesystem::path> base = ExistingPrivateTempFolder();
  if (!base) return;
  std::vector<std::filesystem::path> runs;
  for (const WIN32_FIND_DATAW& entry : FolderEntries(*base)) {
    if (std::wstring_view(entry.cFileName).starts_with(kRunPrefix)) runs.push_back(*base / entry.cFileName);
  }
  for (const std::filesystem::path& run : runs) SweepIfEnded(run, undo);
}

}  // namespace korvalen::platform
