#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvalen::platform {

// Why a small file of the user's or the installation's (settings, signing key) could not be read.
enum class FileProblem { kMissing, kUnreadable, kNotRegular, kTooLarge };

class FileReadError : public std::runtime_error {
 public:
  FileReadError(FileProblem problem, const std::string& reason)
      : std::runtime_error(reason), problem_(problem) {}
  FileProblem problem() const { return problem_; }

 private:
  FileProblem problem_;
};

// Reads a regular file of at most `max_bytes` into `text`, which is sized once from the file's size, so a
// caller that wipes `text` afterwards leaves no copy of a secret behind. Whatever stands in the file's place
// that is not a regular file (a pipe, a device, a folder) is refused without waiting on it. Throws
// FileReadError; its text is the system's reason (kMissing, kUnreadable) or empty.
void ReadRegularFile(const std::filesystem::path& file, std::size_t max_bytes, std::string& text);

// Writes `bytes` into a new file beside `file`, readable and writable by this user only, and moves it into
// the place of `file`, so a reader never sees a half-written file and a failed write leaves the old one.
// Throws std::runtime_error with the system's reason.
void ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Appends `text` to a log file, made readable and writable by this user only when it is new. A link in the
// file's place is never followed, so a shared folder cannot redirect the log. Never fails: a log that cannot
// be written is skipped.
void AppendToLog(const std::filesystem::path& file, std::string_view text) noexcept;

// Makes the last level of `folder`, closed to other users. An existing folder is left as it is, and a
// failure is left to show when a file is written there.
void MakeOwnFolder(const std::filesystem::path& folder) noexcept;

}  // namespace korvalen::platform
