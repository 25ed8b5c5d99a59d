#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalen::platform {

// A process id as the system gives it.
using ProcessId = std::int64_t;
// A stream of ours as the system knows it: a file descriptor, or on Windows the value of a HANDLE.
using NativeHandle = std::intptr_t;

// How a child is started.
struct ChildOptions {
  // Standard input, output and error of the child: a stream of ours, kNullDevice or kInherit. Neither value
  // is a stream any system gives out (on Windows they are the values of the pseudo handles of the process
  // and the thread).
  static constexpr NativeHandle kNullDevice = -1;  // /dev/null, NUL
  static constexpr NativeHandle kInherit = -2;     // the same as ours
  NativeHandle input = kNullDevice;
  NativeHandle output = kNullDevice;
  NativeHandle error = kNullDevice;
  // The whole environment of the child; none: ours.
  std::optional<std::map<std::string, std::string>> environment;
  // A program name without a folder is looked up on the PATH; otherwise argv[0] is the file that is run.
  bool search_path = false;
};

// How a child ended: its exit code, or the signal that killed it (code -1). Windows has no signals: there
// the code is the process's exit code as an int.
struct ChildExit {
  int code = -1;
  int signal = 0;
};

// A program started from an argument vector (no shell) in a process group of its own (a job object on
// Windows), so that everything it starts can be ended with it. When the owner goes, or at Kill, the whole
// group is killed and the child is reaped. A child that has ended is reaped only then, too: until it is,
// its process id cannot be given to another process, so the group that Kill signals is always this
// child's own.
class ChildProcess {
 public:
  ChildProcess();
  // Throws std::system_error "Cannot start <argv[0]>: <reason>" when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Whether there is a child (started and not killed yet), running or ended.
  bool Started() const { return child_ != nullptr; }
  // -1 without a child.
  ProcessId Pid() const;
  // Waits up to `timeout` for the child to end by itself: how it ended, or nothing while it still runs (or
  // when there is no child). The group is still killed and the child reaped by Kill.
  std::optional<ChildExit> Wait(std::chrono::milliseconds timeout);
  // Kills the child's process group with SIGKILL (ends its job on Windows) and reaps the child; nothing
  // happens without a child.
  void Kill();

 private:
  // What the system keeps of a started child; each platform's own.
  struct Child;

  std::optional<ChildExit> Ended();

  std::unique_ptr<Child> child_;
  std::optional<ChildExit> exit_;
};

}  // namespace korvalen::platform
