#pragma once

#include <map>
#include <string>
#include <vector>

namespace korvalen::test {

struct ToolResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The whole environment of a tool; empty: BaseEnvironment() (PATH, LANG).
using ToolEnvironment = std::map<std::string, std::string>;

// Runs a tool of the system or of the suite (a CUPS client, poppler's utilities, openssl, Debian's python3
// with a script of the suite) without a shell, with an empty standard input, and returns its exit status and
// output. Throws when the tool cannot start or does not end by itself (a signal, or still running after two
// and a half minutes): no test expects that of a tool. Under Wine the tool runs on the Linux side, through
// the tool service of the Windows tests, with the Windows paths among its arguments translated, and only in
// the base environment.
ToolResult TryTool(const std::vector<std::string>& argv, const ToolEnvironment& env = {});

// The standard output of a tool that must succeed; throws with its command, exit status and standard error
// when it does not exit with 0.
std::string RunTool(const std::vector<std::string>& argv, const ToolEnvironment& env = {});

}  // namespace korvalen::test
