/*
 * Starts a child process with its standard output on a pipe, hands that output out line by line
 * and ends the process with the object. The constructor spawns the child and keeps the read end,
 * ReadLine() gathers bytes until a line is complete, and the destructor of Running stops the
 * child. Running exists before anything is opened, so a constructor that throws still closes the
 * pipe.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "platform/linux/linux_unique_fd.h"
#include "support/server_process.h"

namespace korvalen::test {
namespace {

using Clock = std::chrono::steady_clock;

// posix_spawn's file actions and attributes, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Asks every 10 ms, because waitpid has no time limit of its own. Success also reaps the child, so
// no zombie stays behind; ECHILD means there is no such child left to wait for and counts as gone.
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

struct ServerProcess::Running {
  pid_t pid = -1;
  platform::UniqueFd out;
  std::string pending;

  ~Running() { Stop(); }
  void Stop();
};

ServerProcess::ServerProcess(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& env,
                             const std::filesystem::path& stderr_file)
    : running_(std::make_unique<Running>()) {
  int pipe_fds[2];
  // Close-on-exec keeps both ends out of the child; the copy that dup2 makes as its descriptor 1
  // does not inherit the flag.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  running_->out.Reset(pipe_fds[0]);
  // Closed when the constructor returns. If this process kept a write end, ReadLine() would never
  // see the end of the output.
  platform::UniqueFd write_end(pipe_fds[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // A group of its own, so that a signal meant for the test's process group never reaches it.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id.
  posix_spawnattr_setpgroup(&setup.attributes, 0);

  // The child gets exactly these variables and inherits none from the test. The pointers are taken
  // only once all strings are in place, as a growing vector may move them.
  std::vector<std::string> env_strings;
  for (const auto& [key, value] : env) env_strings.push_back(key + "=" + value);
  std::vector<char*> envp, args;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  // posix_spawn does not search PATH, so argv[0] has to be a path, and `argv` must not be empty.
  int spawned =
      posix_spawn(&running_->pid, args[0], &setup.actions, &setup.attributes, args.data(), envp.data());
  if (spawned != 0) {
    running_->pid = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

ServerProcess::~ServerProcess() = default;

void ServerProcess::Running::Stop() {
  // Also covers a spawn that failed: kill() with 0 or -1 would signal a whole group of processes
  // or more.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    WaitForExit(pid, std::chrono::seconds(5));
  }
  pid = -1;
}

std::string ServerProcess::ReadLine(std::chrono::milliseconds timeout) {
  std::string& pending = running_->pending;
  auto deadline = Clock::now() + timeout;
  while (true) {
    // A read may bring several lines or part of one. After "a\nb" this returns "a" and keeps "b"
    // for the next call.
    if (auto end = pending.find('\n'); end != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) throw std::runtime_error("no line from the process within the time-out");
    pollfd fd{running_->out.get(), POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    // Time-out or interrupted: the next turn works out the remaining time afresh, so interruptions
    // do not extend the deadline.
    if (ready <= 0) continue;
    char buffer[4096];
    ssize_t n = read(running_->out.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the process ended its output before a complete line");
    pending.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace korvalen::test
