#include "support/program_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "support/job_server.h"

namespace korvalen::test {
namespace {

std::string Int32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  return out;
}

}  // namespace

std::string JobGroupContainer(const std::vector<std::pair<std::string, std::string>>& jobs) {
  std::string index;
  std::string data;
  for (const auto& [content, record] : jobs) {
    data += Int32(static_cast<uint32_t>(content.size())) + content + record;
    index += Int32(static_cast<uint32_t>(data.size()));
  }
  return std::string("cpjg\x02", 5) + Int32(static_cast<uint32_t>(jobs.size())) + index + data;
}

std::string InstalledPrinter(const std::string& fields) {
  return "\x01" + fields;
}

ProcessResult RunProgramOnJob(const std::string& container, const std::map<std::string, std::string>& env,
                              const std::string& input) {
  JobServer server(
      nlohmann::json::array({{{"path", "/job"}, {"status", 200}, {"body_base64", Base64Encode(container)}}}));
  ProcessOptions options;
  options.env = env;
  options.input = input;
  ProcessResult result =
      RunProcess({ProgramPath().string(), "korvalenvi:" + server.Url("/job?id=1")}, options);
  EXPECT_EQ(server.Requests().size(), 1u) << "the program should fetch the job once";
  return result;
}

}  // namespace korvalen::test
