#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvalen::test {

// Print-job answers as a web server sends them, written independently of the program's parser.

// Signed 32-bit little-endian.
std::string Int32(std::int64_t value);
// A single-job container with the given content and printer record, then `after`.
std::string SingleJob(const std::string& content, const std::string& record, const std::string& after = {});
// A group container of (content, record) jobs, then `after`.
std::string JobGroup(const std::vector<std::pair<std::string, std::string>>& jobs,
                     const std::string& after = {});
// A printer record: the target kind byte, then the target text.
std::string PrinterRecord(unsigned char kind, const std::string& target = {});
// The printer record of an installed printer: kind 1, then the fields ("office-600", "office-600|0|Letter").
std::string InstalledPrinter(const std::string& fields);

// The options trailer a server appends to a job file (".wpdf", ".wtif", ".wdoc"...): the fields, a bar, then
// the length of the whole trailer, its own digits included.
std::string OptionsTrailer(const std::string& fields);

}  // namespace korvalen::test
