#include "render/office/libreoffice/libreoffice_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/linux/linux_process_group_journal.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/run_folder.h"
#include "platform/temp_folder.h"
#include "render/office/office_errors.h"

extern char** environ;

namespace korvalen::render {
namespace {

using Clock = std::chrono::steady_clock;

std::string Seconds(std::chrono::milliseconds time) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time).count());
}

// Our environment with the temporary folder of the suite: its own files then stay in the run's folder.
std::map<std::string, std::string> SuiteEnvironment(const std::filesystem::path& temp) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos)
      environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  environment["TMPDIR"] = temp.string();
  return environment;
}

// Starts `argv` (no shell) in a process group of its own, so that everything it starts is ended with it;
// its standard error goes nowhere.
platform::ChildProcess StartChild(const std::vector<std::string>& argv, int input, int output,
                                  const std::filesystem::path& temp) {
  platform::ChildOptions options;
  options.input = input;
  options.output = output;
  options.environment = SuiteEnvironment(temp);
  try {
    return platform::ChildProcess(argv, options);
  } catch (const std::system_error& error) {
    throw EOfficeUnavailable(error.what());
  }
}

// Writes to the bridge; a bridge that has gone must give an error here, not end the program by SIGPIPE.
bool WriteToBridge(int fd, const std::string& text) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const bool written = platform::WriteFull(fd, text.data(), text.size());
  if (!written) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

std::string PipeName() {
  std::random_device random;
  return "korvalen-" + std::to_string(::getpid()) + "-" + std::to_string(random());
}

}  // namespace

OfficeSetup ProgramOfficeSetup() {
  const std::filesystem::path folder = platform::ProgramFolder();
  OfficeSetup setup;
  setup.office = folder / "libreoffice" / "oosplash";
  setup.python = KORVALEN_OFFICE_PYTHON;
  setup.bridge = folder / "korvalen-office-bridge.py";
  return setup;
}

OfficeProcess::~OfficeProcess() {
  if (bridge_.Started()) Quit();
}

void OfficeProcess::Quit() {
  constexpr auto kProfileWrite = std::chrono::seconds(10);
  // A suite that ends by itself removes the sockets it made in the shared temp folder; a killed one leaves
  // them.
  constexpr auto kOwnEnd = std::chrono::seconds(3);
  try {
    Exchange(R"({"op":"quit"})", std::chrono::seconds(5));
    // The suite writes its profile while it ends; only a profile written whole makes a template.
    const bool template_wanted = profile_ && profile_->TemplateWanted();
    if (office_.Wait(template_wanted ? kProfileWrite : kOwnEnd) && template_wanted)
      profile_->KeepAsTemplate();
  } catch (...) {
  }
  Stop();
}

void OfficeProcess::Stop() {
  to_bridge_.Reset();
  from_bridge_.Reset();
  pending_.clear();
  bridge_.Kill();
  office_.Kill();
  for (const std::size_t entry : journaled_) setup_.run_folder->Undone(entry);
  journaled_.clear();
  profile_.reset();
  temp_.reset();
}

void OfficeProcess::Journal(const platform::ChildProcess& child) {
  if (!setup_.run_folder) return;
  try {
    journaled_.push_back(setup_.run_folder->Journal(platform::ProcessGroupEntry(child.Pid())));
  } catch (const std::exception& error) {
    // A suite that a killed run could leave running unrecorded is not used.
    throw EOfficeUnavailable(error.what());
  }
}

void OfficeProcess::Start() {
  if (!std::filesystem::exists(setup_.office)) {
    throw EOfficeUnavailable("LibreOffice was not found at " + setup_.office.string());
  }
  bool from_template = false;
  try {
    StartWithProfile(from_template);
  } catch (const EOfficeUnavailable&) {
    if (!from_template) throw;
    // A template the suite cannot start with is dropped; a new profile is made as on a first run.
    OfficeProfile::DiscardTemplate();
    StartWithProfile(from_template);
  }
}

std::filesystem::path OfficeProcess::WorkFolder() const {
  return setup_.run_folder ? setup_.run_folder->Path() : platform::PrivateTempFolder();
}

void OfficeProcess::StartWithProfile(bool& from_template) {
  try {
    profile_.emplace(WorkFolder());
    temp_.emplace(WorkFolder());
  } catch (const std::exception& error) {
    throw EOfficeUnavailable(error.what());
  }
  from_template = profile_->FromTemplate();
  const std::string pipe_name = PipeName();
  try {
    office_ = StartChild(
        {setup_.office.string(), "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "--nolockcheck", "--nofirststartwizard", "-env:UserInstallation=file://" + profile_->path().string(),
         "--accept=pipe,name=" + pipe_name + ";urp;"},
        platform::ChildOptions::kNullDevice, platform::ChildOptions::kNullDevice, temp_->path());
    Journal(office_);
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) throw EOfficeUnavailable("Cannot create a pipe");
    platform::UniqueFd child_in(to_child[0]);
    to_bridge_.Reset(to_child[1]);
    if (::pipe2(from_child, O_CLOEXEC) != 0) throw EOfficeUnavailable("Cannot create a pipe");
    from_bridge_.Reset(from_child[0]);
    platform::UniqueFd child_out(from_child[1]);
    bridge_ = StartChild(
        {setup_.python.string(), "-I", setup_.bridge.string(), pipe_name, Seconds(setup_.start_timeout)},
        child_in.get(), child_out.get(), temp_->path());
    Journal(bridge_);
    const nlohmann::json ready = nlohmann::json::parse(ReadLine(setup_.start_timeout), nullptr, false);
    if (!ready.is_object() || !ready.value("ready", false)) {
      throw EOfficeUnavailable(ready.is_object() ? ready.value("message", "LibreOffice did not start")
                                                 : "The office bridge did not start");
    }
  } catch (...) {
    Stop();
    throw;
  }
}

std::string OfficeProcess::ReadLine(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    // A suite that died while starting would otherwise only show when the whole time-out ran out.
    if (office_.Wait(std::chrono::milliseconds(0)))
      throw EOfficeUnavailable("LibreOffice ended unexpectedly");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      throw EOfficeUnavailable("LibreOffice did not answer within " + Seconds(timeout) + " seconds");
    }
    pollfd poll_fd{from_bridge_.get(), POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, static_cast<int>(std::min<long>(left.count(), 200)));
    if (ready < 0 && errno != EINTR) throw EOfficeUnavailable("Cannot wait for the office bridge");
    if (ready == 0 && waiting_ && *waiting_) (*waiting_)();
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(from_bridge_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw EOfficeUnavailable("The office bridge ended unexpectedly");
    pending_.append(buffer, static_cast<size_t>(got));
    if (pending_.size() > (1u << 20)) throw EOfficeUnavailable("The office bridge sent an overlong answer");
  }
}

std::string OfficeProcess::Exchange(const std::string& request, std::chrono::milliseconds timeout) {
  if (!WriteToBridge(to_bridge_.get(), request + "\n")) {
    throw EOfficeUnavailable("The office bridge ended unexpectedly");
  }
  return ReadLine(timeout);
}

void OfficeProcess::ExportPdf(OfficeKind kind, const std::filesystem::path& document,
                              const std::optional<std::string>& password, const std::filesystem::path& pdf,
                              const std::function<void()>& waiting) {
  struct WaitingScope {
    const std::function<void()>*& slot;
    ~WaitingScope() { slot = nullptr; }
  } scope{waiting_ = &waiting};
  if (!bridge_.Started()) Start();  // a cancel while it starts stops what it began
  nlohmann::json request = {{"op", "export"},
                            {"kind", kind == OfficeKind::kWord ? "word" : "excel"},
                            {"path", std::filesystem::absolute(document).string()},
                            {"pdf", std::filesystem::absolute(pdf).string()},
                            {"password", nullptr}};
  if (password) request["password"] = *password;
  nlohmann::json answer;
  try {
    // Invalid UTF-8 in a password or path is replaced rather than refused.
    answer =
        nlohmann::json::parse(Exchange(request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                       setup_.document_timeout),
                              nullptr, false);
  } catch (const EOfficeUnavailable&) {
    Stop();  // a suite that hangs or broke down is ended; the next file starts a fresh one
    throw;
  } catch (const platform::ECancelled&) {
    Stop();  // the document it is working on is no longer wanted, and its answer would come to the next one
    throw;
  }
  if (!answer.is_object()) {
    Stop();
    throw EOfficeUnavailable("The office bridge sent an unreadable answer");
  }
  if (answer.value("ok", false)) return;
  const std::string message = answer.value("message", "LibreOffice reported an unknown error");
  if (answer.value("error", "") == "office") throw EOleException(message);
  throw EOfficeUnavailable(message);
}

}  // namespace korvalen::render
