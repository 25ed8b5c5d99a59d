#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "platform/linux/linux_unique_fd.h"

namespace korvalen::test {

// A pseudo-terminal pair standing in for a serial printer: what is written to its terminal end, which a
// link of the test's names, arrives at its controller end, where the object collects it on a thread of its
// own. The terminal end starts raw (no echo, no translation of line ends), like a serial line.
class PtyPair {
 public:
  explicit PtyPair(std::filesystem::path link);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The link to the terminal end: the port the writer opens.
  const std::filesystem::path& port() const { return link_; }
  // The terminal end's own name (/dev/pts/<n>).
  const std::filesystem::path& terminal() const { return terminal_; }

  // What was written to the terminal end since the pair was made or last asked, read to the end of the
  // data, which comes once every writer has closed the terminal end: ask when the writer is done. The
  // `timeout` guards against a writer that still holds it open; what came until then is returned.
  std::string Received(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  void Collect();

  std::filesystem::path link_;
  std::filesystem::path terminal_;
  platform::UniqueFd controller_;
  // A terminal end of our own, open except while Received() waits for the end of the data: the controller
  // reads no end while it is open, and the line keeps the settings a writer gave it.
  platform::UniqueFd keeper_;
  std::atomic<bool> stop_ = false;
  std::future<std::string> collected_;
};

}  // namespace korvalen::test
