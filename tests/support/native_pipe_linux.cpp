/*
 * Implements the pipe with POSIX descriptors, where -1 stands for a closed end. Reading to the end
 * of the data works only after CloseWrite(), since our own writing end counts as a writer too.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/native_pipe.h"

namespace korvalen::test {

NativePipe::NativePipe() {
  int fds[2];
  // O_CLOEXEC keeps both ends out of programs started meanwhile; a stray copy of the writing end
  // would hold back the end of the data.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  read_ = fds[0];
  write_ = fds[1];
}

NativePipe::~NativePipe() {
  CloseRead();
  CloseWrite();
}

void NativePipe::CloseRead() {
  if (read_ >= 0) ::close(static_cast<int>(read_));
  // Marks the end as closed, so that a second call or the destructor does not close a number that
  // may by then belong to another file.
  read_ = -1;
}

void NativePipe::CloseWrite() {
  if (write_ >= 0) ::close(static_cast<int>(write_));
  write_ = -1;
}

void NativePipe::Write(std::string_view bytes) const {
  if (::write(static_cast<int>(write_), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::system_error(errno, std::generic_category(), "write");
}

std::optional<std::string> NativePipe::Read(bool until_line) const {
  std::string text;
  while (!until_line || text.find('\n') == std::string::npos) {
    pollfd poll_fd{static_cast<int>(read_), POLLIN, 0};
    // The minute counts for each wait, not for the whole read, so a writer that keeps sending is
    // never cut off.
    if (::poll(&poll_fd, 1, 60000) <= 0) return std::nullopt;
    char buffer[256];
    // In line mode one byte is taken at a time, which leaves what follows the line end in the pipe
    // for the next Read.
    const ssize_t got = ::read(static_cast<int>(read_), buffer, until_line ? 1 : sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace korvalen::test
