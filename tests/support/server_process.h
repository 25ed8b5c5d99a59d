#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace korvalen::test {

// A server of the test's own that announces itself on its standard output (a pipe the test reads lines
// from); its standard error goes to a file, its standard input is empty. The object ends it by its pid:
// SIGTERM, then SIGKILL when it has not gone after a few seconds.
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

  pid_t pid() const { return pid_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  platform::UniqueFd out_;
  std::string pending_;
};

}  // namespace korvalen::test
