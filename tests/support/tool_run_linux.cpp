/*
 * Runs a tool as a child process and turns a timeout or a signal into an exception, so that a
 * returned result carries an ordinary exit status.
 */
#include <stdexcept>

#include "support/process.h"
#include "support/tool_run.h"

namespace korvalen::test {

ToolResult TryTool(const std::vector<std::string>& argv, const ToolEnvironment& env) {
  ProcessOptions options;
  options.env = env.empty() ? BaseEnvironment() : env;
  options.timeout = std::chrono::seconds(150);
  ProcessResult result = RunProcess(argv, options);
  // Tested first, so a run marked both timed out and signalled is reported as a timeout.
  if (result.timed_out)
    throw std::runtime_error(argv[0] + " was still running after " +
                             std::to_string(options.timeout.count() / 1000) + " s:\n" + result.err);
  if (result.signal != 0)
    throw std::runtime_error(argv[0] + " was ended by signal " + std::to_string(result.signal) + ":\n" +
                             result.err);
  return {result.exit_code, std::move(result.out), std::move(result.err)};
}

}  // namespace korvalen::test
