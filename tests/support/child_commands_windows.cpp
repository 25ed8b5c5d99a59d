// The test program plays the children itself: started with a role as its first argument it does that and
// ends (child_roles_main_windows.cpp).
#include <windows.h>
// These need <windows.h> before them.
#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <stdexcept>

#include "platform/child_process.h"
#include "platform/run_folder.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "support/child_commands.h"
#include "support/child_roles_windows.h"
#include "support/temp_dir.h"

namespace korvalen::test {
namespace {

using platform::Narrow;
using platform::Widen;

// PlayChildRole recognises a child by the "role:" prefix, so each of these names has to keep it.
constexpr const char* kRoleExit = "role:exit";                     // <code>
constexpr const char* kRoleEchoArguments = "role:echo-arguments";  // every further argument, NUL after each
constexpr const char* kRoleEchoEnvironment = "role:echo-environment";
constexpr const char* kRoleInputToError = "role:input-to-error";
constexpr const char* kRoleStartSleeper = "role:start-sleeper";  // stay|leave
constexpr const char* kRoleSleep = "role:sleep";
constexpr const char* kRoleKilledRun = "role:killed-run";  // <undo>

// GetModuleFileNameW returns the length without the NUL, and resize cuts the buffer to it; 32768
// characters hold the longest path Windows allows.
std::filesystem::path ThisProgram() {
  std::wstring name(32768, L'\0');
  name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return name;
}

// Puts this program's path in front: {"role:exit", "3"} becomes {<program>, "role:exit", "3"},
// which is why PlayRole finds the role at index 1.
std::vector<std::string> Role(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), Narrow(ThisProgram().native()));
  return arguments;
}

void WriteTo(DWORD stream, const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Starts the program again as a sleeper outside any of our own helpers, with the standard output it has.
void StartSleeper() {
  // The quotes keep a path with spaces one argument. The line is a writable string because
  // CreateProcessW may change its buffer.
  std::wstring line = L"\"" + ThisProgram().native() + L"\" " + Widen(kRoleSleep);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  PROCESS_INFORMATION started{};
  // Handle inheritance has to be on (TRUE) for the sleeper to use the standard output passed in
  // startup.
  if (!::CreateProcessW(ThisProgram().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started))
    ::ExitProcess(90);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
}

// Index 0 is the program, 1 the role and 2 onwards its parameters; at() throws when a needed one
// is absent. An unknown role gives 91.
int PlayRole(const std::vector<std::string>& arguments) {
  const std::string& role = arguments[1];
  if (role == kRoleExit) return std::stoi(arguments.at(2));
  if (role == kRoleEchoArguments) {
    std::string text;
    for (std::size_t i = 2; i < arguments.size(); ++i) text.append(arguments[i]).append(1, '\0');
    WriteTo(STD_OUTPUT_HANDLE, text);
    return 0;
  }
  if (role == kRoleEchoEnvironment) {
    wchar_t* block = ::GetEnvironmentStringsW();
    std::string text;
    // The block is a run of NUL-terminated entries closed by an empty one: for A=1 and B=2 the
    // pointer moves on by 4 characters twice and then meets the closing NUL.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
      text.append(Narrow(entry)).append(1, '\0');
    ::FreeEnvironmentStringsW(block);
    WriteTo(STD_OUTPUT_HANDLE, text);
    return 0;
  }
  if (role == kRoleInputToError) {
    char buffer[256];
    DWORD got = 0;
    // ReadFile fails once the writing end of a pipe is closed, and succeeds with 0 bytes at the
    // end of a file; either ends the loop.
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0)
      WriteTo(STD_ERROR_HANDLE, std::string(buffer, got));
    return 0;
  }
  if (role == kRoleStartSleeper) {
    // The sleeper is started before the message is written, so whoever reads "started" knows that
    // a second process already holds the output.
    StartSleeper();
    WriteTo(STD_OUTPUT_HANDLE, "started\n");
    if (arguments.at(2) == "stay") ::Sleep(INFINITE);
    return 0;
  }
  if (role == kRoleSleep) {
    ::Sleep(INFINITE);
    return 0;
  }
  if (role == kRoleKilledRun) {
    platform::RunFolder* run = new platform::RunFolder();  // never destroyed: it ends as a killed one would
    WriteFile(run->Path() / "job.wtxt", "left behind");
    run->Journal(arguments.at(2));
    ::TerminateProcess(::GetCurrentProcess(), 0);
  }
  return 91;
}

}  // namespace

const bool kEnvironmentInNameOrder = true;

std::filesystem::path EchoProgram() {
  return ThisProgram();
}

std::vector<std::string> EchoArgumentsChild(const std::filesystem::path& program) {
  // Takes the given file instead of going through Role(), since the caller may pass a copy of this
  // program.
  return {Narrow(program.native()), kRoleEchoArguments};
}

std::vector<std::string> EchoEnvironmentChild() {
  return Role({kRoleEchoEnvironment});
}

std::vector<std::string> InputToErrorChild() {
  return Role({kRoleInputToError});
}

std::vector<std::string> SleeperStartingChild(bool stay) {
  return Role({kRoleStartSleeper, stay ? "stay" : "leave"});
}

std::vector<std::string> ExitRole(int code) {
  return {kRoleExit, std::to_string(code)};
}

std::vector<ChildEnd> ChildEnds() {
  std::vector<ChildEnd> ends;
  // Windows has no signals, so signal is 0 throughout and -1 is an ordinary exit code here.
  for (const int code : {0, 3, -1}) ends.push_back({Role(ExitRole(code)), code, 0});
  return ends;
}

MissingProgram MissingProgramOfThisSystem() {
  // The folder is missing too, hence ERROR_PATH_NOT_FOUND and not ERROR_FILE_NOT_FOUND.
  return {"C:\\nonexistent\\program.exe", ERROR_PATH_NOT_FOUND, std::nullopt};
}

std::vector<std::string> ChildWithoutFolder() {
  // stem() drops both the folder and the extension, so a program tests.exe is named as tests.
  return {Narrow(ThisProgram().stem().native()), kRoleExit, "0"};
}

void RunKilledRun(const std::string& undo) {
  platform::ChildProcess child(Role({kRoleKilledRun, undo}));
  const std::optional<platform::ChildExit> ended = child.Wait(std::chrono::seconds(60));
  // The role ends itself with 0 only after journalling, so an empty result or another code means
  // that the run was not set up.
  if (!ended || ended->code != 0)
    throw std::runtime_error("the killed run did not get as far as its journal");
}

std::optional<int> PlayChildRole() {
  int count = 0;
  // Reads the command line in its wide form, so the arguments do not depend on the code page that
  // main's argv is converted to.
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // CommandLineToArgvW returns the pointers and their text as one block, so a single LocalFree
  // releases everything.
  const std::unique_ptr<wchar_t*, platform::LocalFreeDeleter> owner(wide);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  if (arguments.size() < 2 || !arguments[1].starts_with("role:")) return std::nullopt;
  return PlayRole(arguments);
}

}  // namespace korvalen::test
