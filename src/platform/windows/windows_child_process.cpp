#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/child_process.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

[[noreturn]] void ThrowCannotStart(const std::string& program, DWORD error = ::GetLastError()) {
  throw std::system_error(static_cast<int>(error), std::system_category(), "Cannot start " + program);
}

// The child's program name on its command line. Its parser reads the name up to the next quote (when it
// starts with one) or blank, without escapes; no file name has a quote in it.
void AppendProgramName(std::wstring& line, const std::string& program) {
  const std::wstring name = Widen(program);
  if (name.find(L'"') != std::wstring::npos) ThrowCannotStart(program, ERROR_INVALID_NAME);
  if (!name.empty() && name.find_first_of(L" \t") == std::wstring::npos) {
    line += name;
  } else {
    line.append(L"\"").append(name).append(L"\"");
  }
}

// One argument quoted so that CommandLineToArgvW (and the C runtime, which follows it) gives it back as it
// is: backslashes are literal except before a quote, where each one and the quote itself are escaped.
void AppendArgument(std::wstring& line, std::wstring_view argument) {
  line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    for (; i < argument.size() && argument[i] == L'\\'; ++i) ++backslashes;
    if (i == argument.size()) {
      line.append(backslashes * 2, L'\\');  // the closing quote must stay a quote
      break;
    }
    if (argument[i] == L'"') {
      line.append(backslashes * 2 + 1, L'\\').append(L"\"");
    } else {
      line.append(backslashes, L'\\').append(1, argument[i]);
    }
  }
  line += L'"';
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  AppendProgramName(line, argv[0]);
  for (std::size_t i = 1; i < argv.size(); ++i) AppendArgument(line, Widen(argv[i]));
  return line;
}

// The folders of our PATH that are absolute: a relative entry ("." or an empty one) would be searched in
// the current folder, which may be a job's.
std::wstring AbsoluteSearchFolders() {
  const std::wstring path = EnvironmentVariable(L"PATH");
  std::wstring folders;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(L';', start), path.size());
    std::wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty() && std::filesystem::path(folder).is_absolute()) folders.append(folder).append(L";");
    start = end + 1;
  }
  return folders;
}

// The file to run: argv[0] itself, or when asked and argv[0] names no folder, the first match on the PATH.
std::wstring ProgramFile(const std::string& program, bool search_path) {
  const std::wstring name = Widen(program);
  if (!search_path || name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  const std::wstring folders = AbsoluteSearchFolders();
  if (folders.empty()) ThrowCannotStart(program, ERROR_FILE_NOT_FOUND);
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::SearchPathW(folders.c_str(), name.c_str(), L".exe", static_cast<DWORD>(found.size()),
                                     found.data(), nullptr);
    if (size == 0) ThrowCannotStart(program);
    if (size < found.size()) {
      found.resize(size);
      return found;
    }
    found.resize(size);
  }
}

// Sorted by name without regard to case, as the system keeps an environment block.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& environment) {
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const auto& [name, value] : environment) entries.emplace_back(Widen(name), Widen(value));
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return ::CompareStringOrdinal(a.first.data(), static_cast<int>(a.first.size()), b.first.data(),
                                  static_cast<int>(b.first.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& [name, value] : entries) block.append(name).append(L"=").append(value).append(1, L'\0');
  if (block.empty()) block.append(1, L'\0');
  block.append(1, L'\0');
  return block;
}

// An inheritable handle for one standard stream of the child, or none.
UniqueHandle ChildStream(NativeHandle source, DWORD our_stream, DWORD null_access,
                         const std::string& program) {
  if (source == ChildOptions::kNullDevice) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueHandle null_device(::CreateFileW(L"NUL", null_access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!null_device) ThrowCannotStart(program);
    return null_device;
  }
  const HANDLE ours =
      source == ChildOptions::kInherit ? ::GetStdHandle(our_stream) : reinterpret_cast<HANDLE>(source);
  if (ours == nullptr || ours == INVALID_HANDLE_VALUE) return {};  // we have none to give
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), ours, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    ThrowCannotStart(program);
  return UniqueHandle(copy);
}

// The only handles the child inherits: its standard streams, not whatever else of ours is inheritable at
// the moment (another thread may be starting a child of its own).
class InheritedHandles {
 public:
  InheritedHandles(std::vector<HANDLE> handles, const std::string& program) : handles_(std::move(handles)) {
    if (handles_.empty()) return;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    if (!::InitializeProcThreadAttributeList(List(), 1, 0, &size)) ThrowCannotStart(program);
    initialized_ = true;
    if (!::UpdateProcThreadAttribute(List(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      ThrowCannotStart(program);
  }
  ~InheritedHandles() {
    if (initialized_) ::DeleteProcThreadAttributeList(List());
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  bool Any() const { return !handles_.empty(); }
  LPPROC_THREAD_ATTRIBUTE_LIST List() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
  }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> buffer_;
  bool initialized_ = false;
};

// A job that ends every process in it when its last handle goes: ours, or the system's when we are killed.
// A child that crashes ends there too instead of waiting on an error report nobody sees.
UniqueHandle NewJob(const std::string& program) {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) ThrowCannotStart(program);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    ThrowCannotStart(program);
  return job;
}

DWORD Milliseconds(std::chrono::milliseconds timeout) {
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1));
}

// Whether processes of the job are still running (the system ends them one by one after TerminateJobObject).
bool JobRuns(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  return ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                     nullptr) &&
         accounting.ActiveProcesses > 0;
}

}  // namespace

struct ChildProcess::Child {
  UniqueHandle job;
  UniqueHandle process;
  DWORD id = 0;
};

ChildProcess::ChildProcess() = default;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) throw std::invalid_argument("A child process needs a program to run");
  const std::string& program = argv[0];
  const std::wstring file = ProgramFile(program, options.search_path);
  std::wstring command_line = CommandLine(argv);
  std::wstring environment;
  if (options.environment) environment = EnvironmentBlock(*options.environment);
  const UniqueHandle input = ChildStream(options.input, STD_INPUT_HANDLE, GENERIC_READ, program);
  const UniqueHandle output = ChildStream(options.output, STD_OUTPUT_HANDLE, GENERIC_WRITE, program);
  const UniqueHandle error = ChildStream(options.error, STD_ERROR_HANDLE, GENERIC_WRITE, program);
  std::vector<HANDLE> streams;
  for (const UniqueHandle* stream : {&input, &output, &error})
    if (*stream) streams.push_back(stream->get());
  InheritedHandles inherited(streams, program);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = error.get();
  // Suspended until it is in its job, so that nothing it starts can escape the job.
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (inherited.Any()) {
    startup.lpAttributeList = inherited.List();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  // A console program started by a program without a console would open a window of its own.
  if (::GetConsoleWindow() == nullptr) flags |= CREATE_NO_WINDOW;

  UniqueHandle job = NewJob(program);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(file.c_str(), command_line.data(), nullptr, nullptr, inherited.Any(), flags,
                        options.environment ? environment.data() : nullptr, nullptr, &startup.StartupInfo,
                        &started))
    ThrowCannotStart(program);
  UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    const DWORD why = ::GetLastError();
    ::TerminateProcess(process.get(), 1);
    ThrowCannotStart(program, why);
  }
  ::ResumeThread(thread.get());
  child_ = std::make_unique<Child>(Child{std::move(job), std::move(process), started.dwProcessId});
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : child_(std::move(other.child_)), exit_(std::exchange(other.exit_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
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
  return child_ ? static_cast<ProcessId>(child_->id) : -1;
}

// The process handle keeps the child's id from being given to another process until Kill closes it.
std::optional<ChildExit> ChildProcess::Ended() {
  if (exit_ || !child_) return exit_;
  if (::WaitForSingleObject(child_->process.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(child_->process.get(), &code)) return std::nullopt;
  return exit_ = ChildExit{static_cast<int>(code), 0};
}

std::optional<ChildExit> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (!child_) return std::nullopt;
  if (!exit_) ::WaitForSingleObject(child_->process.get(), Milliseconds(timeout));
  return Ended();
}

// Waits for the child, as the Linux one reaps it, and for the rest of its job: a program it started may
// hold files open that the caller removes next. Ending a process takes the system moments, so the wait for
// the rest is bounded.
void ChildProcess::Kill() {
  if (!child_) return;
  if (!::TerminateJobObject(child_->job.get(), 1)) ::TerminateProcess(child_->process.get(), 1);
  ::WaitForSingleObject(child_->process.get(), INFINITE);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (JobRuns(child_->job.get()) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  child_.reset();
  exit_.reset();
}

}  // namespace korvalen::platform
