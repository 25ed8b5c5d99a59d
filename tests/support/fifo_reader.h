#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "platform/linux/linux_unique_fd.h"

namespace korvalen::test {

// A FIFO made at `path` with its reading end open, so that a writer that opens it without waiting finds a
// reader; what is written is collected on a thread of its own, so that a writer never fills the pipe.
class FifoReader {
 public:
  explicit FifoReader(std::filesystem::path path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Everything written, read to the end of the data, which comes once every writer has closed the FIFO:
  // ask once, when the writers are done. The `timeout` guards against a writer that still holds it open;
  // what came until then is returned.
  std::string Received(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  std::filesystem::path path_;
  platform::UniqueFd reader_;
  // A writing end of our own until Received(): no end of data can be read before it closes, not even
  // before the first writer comes or between two writers.
  platform::UniqueFd keeper_;
  std::atomic<bool> stop_ = false;
  std::future<std::string> collected_;
};

}  // namespace korvalen::test
