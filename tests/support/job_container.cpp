/*
 * Assembles print-job containers and options trailers as byte strings. A container is a signature,
 * numbers from Int32 that tell where its parts end, the contents with their printer records, and
 * whatever bytes the test wants after them.
 */
#include "support/job_container.h"

namespace korvalen::test {

// Keeps the low 32 bits and puts the lowest byte first: 258 gives 02 01 00 00 and -1 gives four FF
// bytes.
std::string Int32(std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
  return out;
}

std::string SingleJob(const std::string& content, const std::string& record, const std::string& after) {
  // Both numbers are end positions counted from the first content byte: 10 bytes of content and a
  // record of 3 give 10 and 13.
  return std::string("cpj\x02", 4) + Int32(static_cast<std::int64_t>(content.size())) +
         Int32(static_cast<std::int64_t>(content.size() + record.size())) + content + record + after;
}

std::string JobGroup(const std::vector<std::pair<std::string, std::string>>& jobs, const std::string& after) {
  std::string index;
  std::string data;
  for (const auto& [content, record] : jobs) {
    data += Int32(static_cast<std::int64_t>(content.size())) + content + record;
    // Taken after the job is appended, so each index entry is where its job ends within `data`.
    // Two jobs with 5 bytes of content and a 2-byte record take 4 + 5 + 2 bytes each, which gives
    // 11 and 22.
    index += Int32(static_cast<std::int64_t>(data.size()));
  }
  return std::string("cpjg\x02", 5) + Int32(static_cast<std::int64_t>(jobs.size())) + index + data + after;
}

std::string PrinterRecord(unsigned char kind, const std::string& target) {
  return std::string(1, static_cast<char>(kind)) + target;
}

std::string InstalledPrinter(const std::string& fields) {
  return PrinterRecord(1, fields);
}

std::string OptionsTrailer(const std::string& fields) {
  const std::string trailer = fields + "|";
  // The length's own digits count: one more digit can make the length one digit longer.
  std::string length = std::to_string(trailer.size() + 1);
  // Repeats until the number written equals the size it produces. Eight characters of fields and
  // the bar make 9; the first guess 10 has two digits, so the length becomes 11 and stays there.
  while (std::to_string(trailer.size() + length.size()) != length)
    length = std::to_string(trailer.size() + length.size());
  return trailer + length;
}

}  // namespace korvalen::test
