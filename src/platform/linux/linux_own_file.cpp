#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/linux/linux_unique_fd.h"
#include "platform/own_file.h"

namespace korvalen::platform {

OwnFile::OwnFile(const std::filesystem::path& file)
    : handle_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) {
  if (handle_ < 0) throw std::runtime_error(std::strerror(errno));
  // A file that was there before keeps its mode through O_TRUNC; only this user may read what is written now.
  if (::fchmod(static_cast<int>(handle_), 0600) != 0) {
    const int error = errno;
    ::close(static_cast<int>(handle_));
    throw std::runtime_error(std::strerror(error));
  }
}

OwnFile::~OwnFile() {
  ::close(static_cast<int>(handle_));
}

void OwnFile::Write(std::string_view bytes) {
  if (!WriteFull(static_cast<int>(handle_), bytes.data(), bytes.size()))
    throw std::runtime_error(std::strerror(errno));
}

}  // namespace korvalen::platform
