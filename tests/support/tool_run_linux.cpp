#include "support/process.h"
#include "support/tool_run.h"

namespace korvalen::test {

ToolResult RunServerSideTool(const std::vector<std::string>& argv) {
  ProcessOptions options;
  options.env = BaseEnvironment();
  ProcessResult result = RunProcess(argv, options);
  return {result.exit_code, std::move(result.out), std::move(result.err)};
}

}  // namespace korvalen::test
