#pragma once

#include <string>
#include <vector>

namespace korvalen::test {

struct ToolResult {
  int exit_code = -1;  // -1 when the tool did not finish
  std::string out;
  std::string err;
};

// Runs one of the independent tools of the server's side (openssl, Debian's python3 with a script of the
// suite) without a shell, with an empty standard input. Under Wine the tool runs on the Linux side, through
// the tool service of the Windows tests, with the Windows paths among its arguments translated.
ToolResult RunServerSideTool(const std::vector<std::string>& argv);

}  // namespace korvalen::test
