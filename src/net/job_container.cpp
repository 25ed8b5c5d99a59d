/*
 * Splits a received response body into the byte ranges of its print jobs without copying any of
 * them. ParseJobContainer checks the signature and then takes one of two paths: a single job
 * behind a fixed header, or a group whose index lists where each job ends. Both paths read signed
 * 32-bit numbers, calculate in 64 bits and test a number before using it as an offset, so a wrong
 * one ends in InvalidContainer rather than a read past the body. The resulting slices are
 * positions only and mean nothing without the body they were parsed from.
 */
#include "net/job_container.h"

#include <cstdint>
#include <string>

namespace korvalen::net {
namespace {

constexpr std::size_t kMinimumSize = 12;
constexpr unsigned char kVersion = 2;
constexpr std::size_t kSingleHeaderSize = 12;  // "cpj", version, L1, E
constexpr std::size_t kGroupHeaderSize = 9;    // "cpjg", version, N
constexpr std::int64_t kLengthFieldSize = 4;

bool StartsWith(std::span<const unsigned char> body, std::string_view signature) {
  // The extra byte is the version behind the signature, which the return line reads.
  if (body.size() < signature.size() + 1) return false;
  for (std::size_t i = 0; i < signature.size(); ++i)
    if (body[i] != static_cast<unsigned char>(signature[i])) return false;
  return body[signature.size()] == kVersion;
}

bool IsGroup(std::span<const unsigned char> body) {
  return StartsWith(body, "cpjg");
}

// Signed 32-bit little-endian; the caller has checked that the four bytes lie inside the body. Widened to
// 64 bits, so that every sum of two or three such numbers is exact.
std::int64_t ReadInt32(std::span<const unsigned char> body, std::size_t offset) {
  const std::uint32_t bits =
      static_cast<std::uint32_t>(body[offset]) | static_cast<std::uint32_t>(body[offset + 1]) << 8 |
      static_cast<std::uint32_t>(body[offset + 2]) << 16 | static_cast<std::uint32_t>(body[offset + 3]) << 24;
  // The cast restores the sign: bytes FF FF FF FF become -1, which the callers' range checks then
  // catch.
  return static_cast<std::int32_t>(bits);
}

[[noreturn]] void Refuse(const std::string& why) {
  throw InvalidContainer("The job container is damaged: " + why + ".");
}

JobSlice Slice(std::int64_t start, std::int64_t content_length, std::int64_t record_length) {
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(content_length),
          static_cast<std::size_t>(record_length)};
}

std::vector<JobSlice> ParseSingle(std::span<const unsigned char> body) {
  const auto size = static_cast<std::int64_t>(body.size());
  const std::int64_t content_length = ReadInt32(body, 4);
  const std::int64_t total_length = ReadInt32(body, 8);
  if (content_length < 0)
    Refuse("the job's content length " + std::to_string(content_length) + " is negative");
  if (total_length < content_length)
    Refuse("the job's length " + std::to_string(total_length) + " is shorter than its content length " +
           std::to_string(content_length));
  // With content length 10 and total length 15 the body needs at least 12 + 15 = 27 bytes, and the
  // slice is start 12, content 10, record 5.
  if (static_cast<std::int64_t>(kSingleHeaderSize) + total_length > size)
    Refuse("the job needs " + std::to_string(static_cast<std::int64_t>(kSingleHeaderSize) + total_length) +
           " bytes, the body has " + std::to_string(size));
  return {Slice(kSingleHeaderSize, content_length, total_length - content_length)};
}

std::vector<JobSlice> ParseGroup(std::span<const unsigned char> body) {
  const auto size = static_cast<std::int64_t>(body.size());
  const std::int64_t count = ReadInt32(body, 5);
  if (count < 1) return {};
  const std::int64_t data_start = static_cast<std::int64_t>(kGroupHeaderSize) + 4 * count;
  if (data_start > size)
    Refuse("its index of " + std::to_string(count) + " jobs does not fit into the body of " +
           std::to_string(size) + " bytes");

  std::vector<JobSlice> jobs;
  // The index check above bounds the count by the body size, so a damaged count cannot ask for a
  // huge reservation.
  jobs.reserve(static_cast<std::size_t>(count));
  std::int64_t previous_end = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string job = "job " + std::to_string(i + 1);
    // End offsets count from data_start, and each job begins where the one before it ended. With 2
    // jobs data_start is 9 + 8 = 17, so ends 10 and 20 put job 1 at bytes 17 to 26 and job 2 at
    // bytes 27 to 36.
    const std::int64_t end = ReadInt32(body, kGroupHeaderSize + 4 * static_cast<std::size_t>(i));
    // The job must at least hold its own length field, which also keeps the jobs in order and apart.
    if (end < previous_end + kLengthFieldSize)
      Refuse(job + " ends at " + std::to_string(end) + ", before its own start " +
             std::to_string(previous_end) + " and length field");
    if (data_start + end > size)
      Refuse(job + " ends at byte " + std::to_string(data_start + end) + ", the body has " +
             std::to_string(size));
    const std::int64_t start = data_start + previous_end;
    // Both checks above must come before this read, since together they place the four length
    // bytes inside the body.
    const std::int64_t content_length = ReadInt32(body, static_cast<std::size_t>(start));
    if (content_length < 0)
      Refuse(job + "'s content length " + std::to_string(content_length) + " is negative");
    // In the example, a content length of 4 leaves job 1 a record of 10 - 0 - 4 - 4 = 2 bytes, and
    // its slice starts at 21.
    const std::int64_t record_length = end - previous_end - kLengthFieldSize - content_length;
    if (record_length < 0)
      Refuse(job + "'s content length " + std::to_string(content_length) + " runs past its end");
    jobs.push_back(Slice(start + kLengthFieldSize, content_length, record_length));
    previous_end = end;
  }
  return jobs;
}

}  // namespace

bool LooksLikeJobContainer(std::span<const unsigned char> body) {
  // The parsers rely on this minimum: they read their fixed header fields, up to byte 11 for a
  // single job, without a size check of their own.
  return body.size() >= kMinimumSize && (IsGroup(body) || StartsWith(body, "cpj"));
}

std::vector<JobSlice> ParseJobContainer(std::span<const unsigned char> body) {
  if (!LooksLikeJobContainer(body)) Refuse("it does not start with a job container signature");
  return IsGroup(body) ? ParseGroup(body) : ParseSingle(body);
}

}  // namespace korvalen::net
