/*
 * Starts programs for the tests in two ways. RunProcess connects the child to three pipes, feeds
 * and drains them in a single poll loop until both outputs end or the time runs out, then reaps
 * the child and reports how it ended. BackgroundProcess hands its work to platform::ChildProcess
 * and leaves the output on the test's own streams.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace korvalen::test {
namespace {

// Index 0 is the reading end and 1 the writing end, with -1 for a closed one. The destructor
// closes what is left, also when RunProcess throws.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    // With O_CLOEXEC the child keeps only the copies made by dup2, which do not carry the flag.
    // Otherwise it would hold the writing end of its own input and never see that input end.
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void CloseEnd(int i) {
    if (fd[i] >= 0) close(fd[i]);
    fd[i] = -1;
  }
};

// Standard input from /dev/null, output and error to the test's own.
platform::ChildOptions BackgroundOptions(const std::map<std::string, std::string>& env) {
  platform::ChildOptions options;
  options.output = platform::ChildOptions::kInherit;
  options.error = platform::ChildOptions::kInherit;
  options.environment = env;
  options.search_path = true;
  return options;
}

}  // namespace

std::filesystem::path ProgramPath() {
  return BinDir() / "korvalen";
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env)
    : process_(argv, BackgroundOptions(env)) {}

BackgroundProcess::~BackgroundProcess() = default;

int BackgroundProcess::Wait(std::chrono::milliseconds timeout) {
  const std::optional<platform::ChildExit> ended = process_.Wait(timeout);
  // -2 cannot be confused with the -1 that ProcessResult uses for an exit code that is not there.
  return ended ? ended->code : -2;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  if (!options.working_dir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());

  std::vector<std::string> env_strings;
  for (const auto& [key, value] : options.env) env_strings.push_back(key + "=" + value);
  // These hold pointers into the strings, so `env_strings` and `argv_copy` must be complete before
  // the pointers are taken and stay unchanged until the spawn. Each list ends with a null pointer,
  // as exec requires.
  std::vector<char*> envp, args;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  pid_t pid = 0;
  // The error comes back as the return value, not in errno. A name without a slash is looked up in
  // the test's own PATH, not in the one in `options.env`.
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  // Our copies of the child's ends have to go: while we held the writing ends, the outputs would
  // never report their end.
  in.CloseEnd(0);
  out.CloseEnd(1);
  err.CloseEnd(1);

  ProcessResult result;
  size_t written = 0;
  if (options.input.empty()) {
    in.CloseEnd(1);
  } else {
    // A blocking write could wait for ever on a child that is itself waiting for us to read its output.
    fcntl(in.fd[1], F_SETFL, fcntl(in.fd[1], F_GETFL) | O_NONBLOCK);
  }
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // Writing to a child that has closed its input would otherwise kill the test; now the write
  // fails with EPIPE and the input is closed below. The setting stays in force for the whole test
  // process.
  signal(SIGPIPE, SIG_IGN);
  // Ends when both outputs are closed, even with input still unwritten, as a child may stop
  // reading early.
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // poll skips negative descriptors, so closed ends can stay in the array and the indexes stay
    // fixed.
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    // After an interrupting signal `revents` is still 0 everywhere, so nothing is read or written
    // and the next round works out the remaining time anew.
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as ready too: the read then returns the remaining data, and later 0,
      // which closes the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      } else {
        (i == 0 ? out : err).CloseEnd(0);
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in.fd[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A full pipe or an interrupted write is only a reason to try again; any other failure gives
      // up on the input. Closing the end once all is written is what lets the child see the end of
      // its input.
      bool full = n < 0 && (errno == EAGAIN || errno == EINTR);
      if ((n <= 0 && !full) || written == options.input.size()) in.CloseEnd(1);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a time-out the child normally ends by SIGKILL, so `signal` is set and `exit_code` keeps
  // its -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace korvalen::test
