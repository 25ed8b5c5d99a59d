// The job container of a download: every job it lists must lie inside the body, after the header and index,
// in order and apart from the others.
#include <span>

#include "fuzz_support.h"
#include "net/job_container.h"

using korvalen::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> body(data, size);
  std::vector<korvalen::net::JobSlice> jobs;
  try {
    jobs = korvalen::net::ParseJobContainer(body);
  } catch (const korvalen::net::InvalidContainer&) {
    return 0;
  }
  Require(korvalen::net::LooksLikeJobContainer(body), "only a container with a signature is read");
  const bool group = size >= 4 && body[3] == 'g';
  Require(group || jobs.size() == 1, "a single-job container holds one job");
  // The smallest job of a group is its 4-byte length field and its 4-byte index entry.
  Require(jobs.size() <= size / 8, "no more jobs than the body can hold");

  std::size_t end_of_previous = group ? 9 + 4 * jobs.size() : 12;
  for (const korvalen::net::JobSlice& job : jobs) {
    Require(job.start >= end_of_previous + (group ? 4 : 0),
            "a job starts after the index and the job before it");
    Require(job.start <= size, "a job starts inside the body");
    Require(job.content_length <= size - job.start, "the content ends inside the body");
    Require(job.record_length <= size - job.start - job.content_length, "the record ends inside the body");
    end_of_previous = job.start + job.content_length + job.record_length;
  }
  return 0;
}
