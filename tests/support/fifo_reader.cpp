/*
 * Creates a FIFO and gathers what is written to it on a thread of its own, until Received hands
 * the text over, once. The object's own write end, keeper_, keeps the reader from meeting end of
 * file before a writer has come, so Received closes it before it waits.
 */
#include "support/fifo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/read_to_end.h"

namespace korvalen::test {

FifoReader::FifoReader(std::filesystem::path path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0)
    throw std::runtime_error("cannot make the FIFO " + path_.string() + ": " + std::strerror(errno));
  // The reader has to open first: a non-blocking open for writing fails with ENXIO while nobody
  // reads.
  reader_.Reset(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  keeper_.Reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!reader_ || !keeper_)
    throw std::runtime_error("cannot open the FIFO " + path_.string() + ": " + std::strerror(errno));
  collected_ = std::async(std::launch::async, [this] {
    return ReadToEnd(reader_.get(), std::chrono::steady_clock::time_point::max(), &stop_);
  });
}

FifoReader::~FifoReader() {
  // The thread uses members of this object, so it has to end before they are destroyed.
  stop_ = true;
  if (collected_.valid()) collected_.wait();
}

std::string FifoReader::Received(std::chrono::milliseconds timeout) {
  if (!collected_.valid()) throw std::logic_error("FifoReader::Received asked twice");
  keeper_.Reset();
  if (collected_.wait_for(timeout) != std::future_status::ready) stop_ = true;
  return collected_.get();
}

}  // namespace korvalen::test
