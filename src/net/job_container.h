#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

namespace korvalen::net {

// Where one job lies in the container: its content is body[start, start + content_length) and its printer
// record follows directly for record_length bytes.
struct JobSlice {
  std::size_t start = 0;
  std::size_t content_length = 0;
  std::size_t record_length = 0;

  friend bool operator==(const JobSlice&, const JobSlice&) = default;
};

// A container whose numbers do not fit its body. The whole container is refused, so no job of it prints.
class InvalidContainer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the body starts like a job container: "cpjg" and version 2 (a group), or "cpj" and version 2 (a
// single job), and is long enough to hold the smallest one (12 bytes).
bool LooksLikeJobContainer(std::span<const unsigned char> body);

// The jobs of a container that LooksLikeJobContainer accepted, in container order. Every count, offset and
// length is checked against the body before any job is listed: a job that would reach outside the body, into
// the index or into another job, or a negative length, throws InvalidContainer. A group with a count below 1
// holds no jobs; bytes after the last job are not read.
std::vector<JobSlice> ParseJobContainer(std::span<const unsigned char> body);

}  // namespace korvalen::net
