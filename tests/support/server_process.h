#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvalen::test {

// A server of the test's own that announces itself on its standard output (lines the test reads); its
// standard error goes to a file, its standard input is empty. The object ends it: SIGTERM, then SIGKILL
// when it has not gone after a few seconds. Under Wine the server runs on the Linux side, through the
// tool service of the Windows tests (support/tool_service_windows.h), which hands over its first line.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                const std::filesystem::path& stderr_file);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The next line of its standard output, without the line end. Throws when the process closes its
  // output or `timeout` passes first.
  std::string ReadLine(std::chrono::milliseconds timeout);

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace korvalen::test
