#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvalen::platform {

// How a child is started.
struct ChildOptions {
  // Standard input, output and error of the child: a descriptor of ours, kNullDevice or kInherit.
  static constexpr int kNullDevice = -1;  // /dev/null
  static constexpr int kInherit = -2;     // the same as ours
  int input = kNullDevice;
  int output = kNullDevice;
  int error = kNullDevice;
  // The whole environment of the child; none: ours.
  std::optional<std::map<std::string, std::string>> environment;
  // A program name without a "/" is looked up on the PATH; otherwise argv[0] is the file that is run.
  bool search_path = false;
};

// How a child ended: its exit code, or the signal that killed it (code -1).
struct ChildExit {
  int code = -1;
  int signal = 0;
};

// A program started from an argument vector (no shell) in a process group of its own, so that everything it
// starts can be ended with it. When the owner goes, or at Kill, the whole group is killed and the child is
// reaped. A child that has ended is reaped only then, too: until it is, its process id cannot be given to
// another process, so the group that Kill signals is always this child's own.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Throws std::system_error "Cannot start <argv[0]>: <reason>" when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  // Whether there is a child (started and not killed yet), running or ended.
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits up to `timeout` for the child to end by itself: how it ended, or nothing while it still runs (or
  // when there is no child). The group is still killed and the child reaped by Kill.
  std::optional<ChildExit> Wait(std::chrono::milliseconds timeout);
  // Kills the child's process group with SIGKILL and reaps the child; nothing happens without a child.
  void Kill();

 private:
  std::optional<ChildExit> Ended();

  pid_t pid_ = -1;
  std::optional<ChildExit> exit_;
};

}  // namespace korvalen::platform
