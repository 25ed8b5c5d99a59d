/*
 * Adds a strict form of TryTool, which turns any non-zero exit status into an exception.
 */
#include "support/tool_run.h"

#include <stdexcept>

namespace korvalen::test {

std::string RunTool(const std::vector<std::string>& argv, const ToolEnvironment& env) {
  ToolResult result = TryTool(argv, env);
  if (result.exit_code != 0) {
    std::string command;
    for (const auto& word : argv) command += (command.empty() ? "" : " ") + word;
    throw std::runtime_error(command + " exited with " + std::to_string(result.exit_code) + ":\n" +
                             result.err);
  }
  // A member of a local is copied on return unless it is moved explicitly.
  return std::move(result.out);
}

}  // namespace korvalen::test
