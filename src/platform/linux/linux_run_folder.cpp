#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/linux/linux_process_group_journal.h"
#include "platform/linux/linux_unique_fd.h"
#include "platform/run_folder.h"
#include "platform/run_journal.h"
#include "platform/temp_folder.h"

namespace korvalen::platform {
namespace {

// The journal is also the mark of a run that is alive or was killed: a run that ended removes it last, and
// a folder being made has none until it is locked. Only a folder with a journal and no lock is swept.
constexpr const char* kJournal = "journal";
constexpr const char* kJournalNext = "journal.new";
constexpr std::string_view kRunPrefix = "run-";
// The longest journal a run can write; a bigger file is not one of ours.

std::string ErrnoText() {
  return std::strerror(errno);
}

bool OwnedPrivateFolder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

std::vector<std::string> ReadJournal(int folder) {
  // Opened without waiting, so that a FIFO in its place cannot hold up the start; only a file is a journal.
  UniqueFd fd(::openat(folder, kJournal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw std::runtime_error("no journal");
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("unreadable journal");
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxJournalBytes) throw std::runtime_error("journal too large");
  }
  return JournalLines(text);
}

// Sweeps one entry of the private temporary folder when it is the folder of a run that ended without
// tidying up.
void SweepIfEnded(int base, const std::filesystem::path& base_path, const std::string& name,
                  const std::function<bool(const std::string&)>& undo) {
  UniqueFd folder(::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder || !OwnedPrivateFolder(folder.get())) return;
  if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return;  // a live run
  std::vector<std::string> changes;
  try {
    changes = ReadJournal(folder.get());
  } catch (const std::exception&) {
    return;  // no journal: a folder being made, or the kept files of a run that ended
  }
  // What the run left running is ended first: it could change again what is put back, or write into the
  // folder once it is removed.
  for (const std::string& change : changes) {
    if (IsProcessGroupEntry(change) && !EndProcessGroup(change)) return;
  }
  for (const std::string& change : changes) {
    if (IsProcessGroupEntry(change)) continue;
    try {
      if (!undo(change)) return;
    } catch (const std::exception&) {
      return;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(base_path / name, ignored);  // remove_all never follows links
}

}  // namespace

struct RunFolder::Lock {
  UniqueFd folder;  // locked with flock
};

RunFolder::RunFolder() : lock_(std::make_unique<Lock>()) {
  std::string name = (PrivateTempFolder() / (std::string(kRunPrefix) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr)
    throw std::runtime_error("Cannot create a working folder in the temporary folder: " + ErrnoText());
  path_ = name;
  lock_->folder.Reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!lock_->folder || !OwnedPrivateFolder(lock_->folder.get()) ||
      ::flock(lock_->folder.get(), LOCK_EX) != 0)
    throw std::runtime_error("The working folder " + path_.string() +
                             " is not a private folder of this user");
  WriteJournal();
}

RunFolder::~RunFolder() {
  RemoveAllBut(path_);
  // Changes that could not be put right stay journaled: the next start tries again.
  if (!journal_.empty()) return;
  ::unlinkat(lock_->folder.get(), kJournal, 0);
  if (kept_.empty()) ::rmdir(path_.c_str());
}

// Written beside and renamed into place, so that a run killed while writing leaves the old journal or the
// new one, never half of either.
void RunFolder::WriteJournal() const {
  std::string text;
  for (const auto& [entry, undo] : journal_) text.append(undo).append("\n");
  UniqueFd fd(::openat(lock_->folder.get(), kJournalNext,
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd || !WriteFull(fd.get(), text.data(), text.size()) || ::fsync(fd.get()) != 0 ||
      ::renameat(lock_->folder.get(), kJournalNext, lock_->folder.get(), kJournal) != 0)
    throw std::runtime_error("Cannot write the journal of the working folder " + path_.string() + ": " +
                             ErrnoText());
}

// Everything below `folder` goes except the kept files and the folders that lead to them.
void RunFolder::RemoveAllBut(const std::filesystem::path& folder) const {
  std::error_code error;
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    entries.push_back(entry.path());
  for (const auto& entry : entries) {
    const std::filesystem::path normal = entry.lexically_normal();
    if (normal.filename() == kJournal || kept_.contains(normal)) continue;
    const bool leads_to_kept =
        std::any_of(kept_.begin(), kept_.end(), [&](const std::filesystem::path& kept) {
          const auto relative = kept.lexically_relative(normal);
          return !relative.empty() && *relative.begin() != "..";
        });
    if (leads_to_kept && std::filesystem::is_directory(std::filesystem::symlink_status(entry, error))) {
      RemoveAllBut(entry);
    } else {
      std::filesystem::remove_all(entry, error);
    }
  }
}

void SweepEndedRuns(const std::function<bool(const std::string& undo)>& undo) {
  const std::optional<std::filesystem::path> base_path = ExistingPrivateTempFolder();
  if (!base_path) return;
  UniqueFd base(::open(base_path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!base) return;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(*base_path, error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(kRunPrefix)) names.push_back(std::move(name));
  }
  for (const std::string& name : names) SweepIfEnded(base.get(), *base_path, name, undo);
}

}  // namespace korvalen::platform
