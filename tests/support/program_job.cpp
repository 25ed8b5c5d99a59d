/*
 * Runs the built program on one job as a browser link would: a local server offers the container,
 * the program gets its address behind the "korvalenvi:" scheme, and its result goes back to the
 * test. The server lives until the function returns, so it can answer for the whole run.
 */
#include "support/program_job.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "support/job_server.h"

namespace korvalen::test {

ProcessResult RunProgramOnJob(const std::string& container, const std::map<std::string, std::string>& env,
                              const std::string& input) {
  // The container is binary and JSON strings must be UTF-8, so it travels as base64.
  JobServer server(
      nlohmann::json::array({{{"path", "/job"}, {"status", 200}, {"body_base64", Base64Encode(container)}}}));
  ProcessOptions options;
  options.env = env;
  options.input = input;
  ProcessResult result =
      RunProcess({ProgramPath().string(), "korvalenvi:" + server.Url("/job?id=1")}, options);
  // An EXPECT only records the failure, so the caller still gets the result and can check the
  // program's output.
  EXPECT_EQ(server.Requests().size(), 1u) << "the program should fetch the job once";
  return result;
}

}  // namespace korvalen::test
