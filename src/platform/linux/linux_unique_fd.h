#pragma once

#include <unistd.h>

#include <cstddef>
#include <utility>

namespace korvalen::platform {

// Owns a file descriptor and closes it on every way out.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Reads exactly `size` bytes, continuing after short reads and signals; false on error or early end.
bool ReadFull(int fd, void* buffer, size_t size);
// Writes all of `size` bytes, continuing after short writes and signals; false on error.
bool WriteFull(int fd, const void* buffer, size_t size);

}  // namespace korvalen::platform
