#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace korvalen::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when the process was killed by a signal (see `signal`)
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // The whole environment of the child; nothing of the test's own environment leaks in.
  std::map<std::string, std::string> env;
  std::string input;  // written to the child's standard input, which is then closed
  std::chrono::milliseconds timeout{60000};
  std::filesystem::path working_dir;  // empty: the test's own
};

// Runs a program (no shell), collects its output and waits for it; kills it when the time-out runs out.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// A program started in the background and killed (with its process group) when the object ends.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  platform::ProcessId pid() const { return process_.Pid(); }
  // Waits for the process to end; nullopt-like -2 when it is still running after `timeout`.
  int Wait(std::chrono::milliseconds timeout);

 private:
  platform::ChildProcess process_;
};

// The environment a child needs to find the basics (PATH, LANG), to be extended by the test.
std::map<std::string, std::string> BaseEnvironment();

// Folder of the built program files (korvalen, the engine, the GTK module): $KORVALEN_BIN_DIR.
std::filesystem::path BinDir();
std::filesystem::path ProgramPath();

// Folder of the test sources ($KORVALEN_SOURCE_DIR/tests), for the environment scripts and fixtures.
std::filesystem::path TestsDir();

}  // namespace korvalen::test
