/*
 * Reads whole files under a size limit, replaces files so that a reader sees the old or the new
 * content, and makes folders and appends log text on a best-effort basis. The reading and
 * replacing calls throw with the system's reason; the folder and log calls ignore failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_access.h"
#include "platform/linux/linux_unique_fd.h"

namespace korvalen::platform {
namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

}  // namespace

void ReadRegularFile(const std::filesystem::path& file, std::size_t max_bytes, std::string& text) {
  // Without O_NONBLOCK, a pipe in the file's place would hold the program in open() for good.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    const int error = errno;
    throw FileReadError(
        error == ENOENT || error == ENOTDIR ? FileProblem::kMissing : FileProblem::kUnreadable,
        ErrnoText(error));
  }
  struct stat info {};
  // Checked on the open descriptor, not the path, so the file that is checked is the file that is
  // read.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw FileReadError(FileProblem::kNotRegular, "");
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) throw FileReadError(FileProblem::kTooLarge, "");
  text.assign(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileReadError(FileProblem::kUnreadable, ErrnoText(errno));
    // A file that shrank since fstat ends early; the resize below then drops the unread zeros.
    // Bytes added since are not read.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
}

void ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  // The temporary file stands in the target's own folder, because rename cannot cross file
  // systems: "conf/a.ini" gives "conf/.a.ini.XXXXXX".
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) throw std::runtime_error(ErrnoText(errno));
  const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteFull(fd.get(), bytes.data(), bytes.size()) &&
                       ::fsync(fd.get()) == 0;
  // Kept before Reset, whose close may overwrite errno; when the writing succeeded, rename's
  // reason replaces it below.
  int error = errno;
  fd.Reset();
  if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
    if (written) error = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error(ErrnoText(error));
  }
}

void MakeOwnFolder(const std::filesystem::path& folder) noexcept {
  ::mkdir(folder.c_str(), 0700);
}

void AppendToLog(const std::filesystem::path& file, std::string_view text) noexcept {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd) WriteFull(fd.get(), text.data(), text.size());
}

}  // namespace korvalen::platform
