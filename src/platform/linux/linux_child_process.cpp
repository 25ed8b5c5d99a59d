/*
 * Starts a child program in a process group of its own, watches it and ends it. The constructor
 * gathers the redirections, arguments and environment and spawns; Ended and Wait look at the child
 * without reaping it, and Kill signals the whole group and reaps. Because the unreaped child keeps
 * its process id taken, the later signal cannot reach an unrelated process. The destructor and
 * move assignment go through Kill, so a child does not outlive its owner.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/child_process.h"

extern char** environ;

namespace korvalen::platform {
namespace {

// The attributes and file actions of one spawn, released on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    // Process group 0: a new group whose id is the child's own process id.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes_, 0);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // An inherited stream needs no action. The actions run in the child in the order they were
  // added, so a source of 1 for target 2 means the output as already redirected, not the parent's.
  void Connect(int target, NativeHandle source, int null_flags) {
    if (source == ChildOptions::kInherit) return;
    if (source == ChildOptions::kNullDevice) {
      posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", null_flags, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, static_cast<int>(source), target);
    }
  }
  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// The texts a spawn takes, and the pointer arrays over them that end in a null pointer.
class CStrings {
 public:
  explicit CStrings(std::vector<std::string> texts) : texts_(std::move(texts)) {
    // The pointers are taken once the strings are in their final place, and neither vector changes
    // later. A copy of this object would still point into the strings of the original.
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

std::vector<std::string> EnvironmentEntries(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

struct ChildProcess::Child {
  pid_t pid;
};

ChildProcess::ChildProcess() = default;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) throw std::invalid_argument("A child process needs a program to run");
  SpawnSetup setup;
  setup.Connect(0, options.input, O_RDONLY);
  setup.Connect(1, options.output, O_WRONLY);
  setup.Connect(2, options.error, O_WRONLY);
  CStrings args(argv);
  std::optional<CStrings> environment;
  if (options.environment) environment.emplace(EnvironmentEntries(*options.environment));
  // A given environment replaces the parent's entirely; nothing is merged.
  char* const* envp = environment ? environment->get() : environ;
  pid_t pid = -1;
  const int error =
      options.search_path
          ? posix_spawnp(&pid, argv[0].c_str(), setup.actions(), setup.attributes(), args.get(), envp)
          : posix_spawn(&pid, argv[0].c_str(), setup.actions(), setup.attributes(), args.get(), envp);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) throw std::system_error(error, std::generic_category(), "Cannot start " + argv[0]);
  child_ = std::make_unique<Child>(Child{pid});
}

// A moved-from optional still holds a value, so exit_ is emptied explicitly; the moved-from object
// then reports neither a child nor an exit.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : child_(std::move(other.child_)), exit_(std::exchange(other.exit_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is killed and reaped before the new one takes its place.
    Kill();
    child_ = std::move(other.child_);
    exit_ = std::exchange(other.exit_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Kill();
}

ProcessId ChildProcess::Pid() const {
  return child_ ? child_->pid : -1;
}

// Looks without reaping (WNOWAIT): the ended child stays a zombie that holds its process id for Kill.
std::optional<ChildExit> ChildProcess::Ended() {
  if (exit_ || !child_) return exit_;
  // Zeroed because waitid also succeeds under WNOHANG when nothing has ended; si_pid is then 0 and
  // fails the comparison below.
  siginfo_t info{};
  int result = 0;
  do {
    result = ::waitid(P_PID, static_cast<id_t>(child_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  if (result < 0 && errno == ECHILD) {
    // Reaped by the system already (SIGCHLD ignored): its id may be another process's now.
    child_.reset();
    return exit_ = ChildExit{};
  }
  if (result < 0 || info.si_pid != child_->pid) return std::nullopt;
  // An exit with code 3 gives {3, 0}; an end by signal 9 gives {-1, 9}.
  if (info.si_code == CLD_EXITED) {
    exit_ = ChildExit{info.si_status, 0};
  } else {
    exit_ = ChildExit{-1, info.si_status};
  }
  return exit_;
}

// Looks once before testing the deadline, so a timeout of zero is a plain poll. The pause can
// overrun the deadline by about 20 ms. An empty result means a timeout or no child.
std::optional<ChildExit> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const std::optional<ChildExit> ended = Ended(); ended || !child_) return ended;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Signals the group even when the child itself has ended, since processes it started may still run
// in it. Afterwards the recorded exit is gone too, so Ended returns nothing.
void ChildProcess::Kill() {
  if (!child_) return;
  ::kill(-child_->pid, SIGKILL);
  // Reaping frees the process id, so it has to follow the signal, and child_ is dropped right
  // after. The wait is repeated when a signal interrupts it.
  while (::waitpid(child_->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_.reset();
  exit_.reset();
}

}  // namespace korvalen::platform
