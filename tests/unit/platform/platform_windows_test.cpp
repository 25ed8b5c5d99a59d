// The platform layer on Windows: where the program finds its folders, the private folder for job files and
// the working folders of runs, the children it starts and the libraries it loads. The test program plays
// the children itself: started with a role as its first argument it does that and ends, without a shell.
#include <windows.h>
// These need <windows.h> before them.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/dynamic_library.h"
#include "platform/entry_point_binding.h"
#include "platform/os_version.h"
#include "platform/paths.h"
#include "platform/run_folder.h"
#include "platform/temp_folder.h"
#include "platform/windows/windows_internet_zone.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "support/scoped_variable_windows.h"
#include "support/wait_until.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// ---- Small helpers of the test program ----

fs::path ThisProgram() {
  // The buffer holds the longest path Windows allows. The call returns the length without the null
  // character, so the resize cuts the name to exactly what was written.
  std::wstring name(32768, L'\0');
  name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return name;
}

fs::path SystemFolder() {
  wchar_t folder[MAX_PATH];
  // The string is built from a pointer into the array, so the call has filled the array by the
  // time the characters are copied, whichever argument is evaluated first.
  return std::wstring(folder, ::GetSystemDirectoryW(folder, MAX_PATH));
}

std::string UserSidText() {
  std::vector<BYTE> sid = CurrentUserSid();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) throw std::runtime_error("no SID text");
  // The system allocates the text with LocalAlloc, so it is freed the same way, after Narrow has
  // made its own string of it.
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owner(text);
  return Narrow(text);
}

// Reads the wide command line because the narrow argv of main is in the system's code page and
// could lose characters such as the euro sign. The array and its strings are one block, so a
// single free releases them.
std::vector<std::string> WideArguments() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  const std::unique_ptr<wchar_t*, LocalFreeDeleter> owner(arguments);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(Narrow(arguments[i]));
  return result;
}

// Writes straight to the handle: the C runtime's text mode would turn "\n" into "\r\n", and its
// buffer would be lost if the process were terminated.
void WriteTo(DWORD stream, const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void WriteFileText(const fs::path& path, const std::string& text) {
  // The stream is a temporary and closes at the end of the statement, so the next step finds the
  // whole text in the file and no open handle on it.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

using test::ScopedVariable;
using test::WaitUntil;

// A fresh folder, removed with everything in it at the end; the system's temporary folder points into it
// while it lives.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    // GetTempPathW looks at TMP and then at TEMP, so the root has to be read before the two
    // variables are pointed at the new folder.
    const fs::path root(std::wstring(base, ::GetTempPathW(MAX_PATH + 1, base)));
    // CreateDirectoryW fails on a name that exists, so the loop moves on to the next number:
    // process 1234 tries platform-test-1234-0, then platform-test-1234-1. The process id keeps
    // test programs that run at the same time apart.
    for (int i = 0;; ++i) {
      path_ =
          root / (L"platform-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(i));
      if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
    tmp_.emplace(L"TMP", path_.native());
    temp_.emplace(L"TEMP", path_.native());
  }
  ~TempFolder() {
    // The variables go first, so they do not name a folder that is already gone. Errors of the
    // removal are dropped because a destructor must not throw.
    tmp_.reset();
    temp_.reset();
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::optional<ScopedVariable> tmp_;
  std::optional<ScopedVariable> temp_;
};

// Changes the current folder of the whole process for one scope. Declare it after the TempFolder
// it points into: it is then destroyed first, and Windows does not remove a folder that is still
// some process's current one.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(old_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path old_;
};

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
  Pipe() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // Without security attributes neither end can be inherited, so a child does not pick up an end
    // by accident. A stray write end in a child would keep the reader from seeing that the writers
    // have gone.
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) throw std::runtime_error("CreatePipe");
    read.Reset(read_end);
    write.Reset(write_end);
  }
  // Lends the handle out as a number; the pipe still owns it. After starting a child a test resets
  // its own write end, or Read would wait for this process too and give up after a minute.
  NativeHandle WriteEnd() const { return reinterpret_cast<NativeHandle>(write.get()); }
  NativeHandle ReadEnd() const { return reinterpret_cast<NativeHandle>(read.get()); }
};

// What is written to the pipe up to the end of the first line (`until_line`) or until every writer has
// gone; nothing when that has not come after a minute (a process that should have been ended keeps its end
// open).
std::optional<std::string> Read(const UniqueHandle& pipe, bool until_line = false) {
  // One deadline covers the whole call, however many pieces the text comes in.
  const auto give_up = std::chrono::steady_clock::now() + seconds(60);
  std::string text;
  while (!until_line || text.find('\n') == std::string::npos) {
    DWORD available = 0;
    // ReadFile on an empty pipe would block without a time limit, so the loop looks before it
    // reads. Text left by writers that have gone can still be peeked at; the call fails once that
    // is drained.
    if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) break;  // every writer gone
    if (available == 0) {
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      ::Sleep(10);
      continue;
    }
    char buffer[256];
    DWORD got = 0;
    // In line mode a single byte is taken at a time, so what follows the line break stays in the
    // pipe for the next call. Otherwise the read returns with what is there and does not wait to
    // fill the buffer.
    if (!::ReadFile(pipe.get(), buffer, until_line ? 1 : sizeof buffer, &got, nullptr)) break;
    text.append(buffer, got);
  }
  return text;
}

// The separator ends a part and does not just stand between two, so "a\0\0" gives "a" and an empty
// part, which is how empty arguments survive. Text after the last separator is dropped.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  return parts;
}

// ---- The roles the test program plays as a child ----

constexpr const char* kRoleExit = "role:exit";                     // <code>
constexpr const char* kRoleEchoArguments = "role:echo-arguments";  // every further argument, NUL after each
// Writes the entries of its environment block, with a null character after each.
constexpr const char* kRoleEchoEnvironment = "role:echo-environment";
// Copies its standard input to its standard error until the input ends.
constexpr const char* kRoleInputToError = "role:input-to-error";
// Starts a sleeper, reports "started", then sleeps on (stay) or ends and leaves the sleeper behind
// (leave).
constexpr const char* kRoleStartSleeper = "role:start-sleeper";  // stay|leave
constexpr const char* kRoleSleep = "role:sleep";
constexpr const char* kRoleKilledRun = "role:killed-run";  // <undo>

// Starts the program again as a sleeper outside any of our own helpers, with the standard output it has.
void StartSleeper() {
  // The name is quoted because it may hold blanks. The line is a string of its own because
  // CreateProcessW may write into the buffer it is given.
  std::wstring line = L"\"" + ThisProgram().native() + L"\" " + Widen(kRoleSleep);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  PROCESS_INFORMATION started{};
  // Handles are inherited here, so the sleeper holds the write end of the test's pipe for as long
  // as it lives. That is how the test notices a sleeper that outlived its owner. If the start
  // fails, the child ends with code 90 and prints no "started".
  if (!::CreateProcessW(ThisProgram().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started))
    ::ExitProcess(90);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
}

// The result becomes the exit code of the child. The caller has checked that a role is there; a
// missing further argument makes at() throw, and an unknown role gives 91.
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
    // The block is a row of null-terminated strings closed by an empty one, so each step skips one
    // entry and its null character.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
      text.append(Narrow(entry)).append(1, '\0');
    ::FreeEnvironmentStringsW(block);
    WriteTo(STD_OUTPUT_HANDLE, text);
    return 0;
  }
  if (role == kRoleInputToError) {
    char buffer[256];
    DWORD got = 0;
    // Once the last writer has closed a pipe, ReadFile fails; at the end of other input it
    // succeeds with zero bytes. Either one ends the loop.
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0)
      WriteTo(STD_ERROR_HANDLE, std::string(buffer, got));
    return 0;
  }
  if (role == kRoleStartSleeper) {
    // The sleeper is started before the line is written, so a test that has read "started" knows
    // that the sleeper already exists.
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
    RunFolder* run = new RunFolder();  // never destroyed: the process ends as a killed one would
    WriteFileText(run->Path() / "job.wtxt", "left behind");
    // The folder, the file and the journal entry all exist before the process terminates itself.
    // TerminateProcess runs no destructors, so they stay for a later sweep to find.
    run->Journal(arguments.at(2));
    ::TerminateProcess(::GetCurrentProcess(), 0);
  }
  return 91;
}

// Puts the full path of this program in front, so no search is needed and the role arrives as
// argument 1, where main looks for it.
ChildProcess StartRole(std::vector<std::string> arguments, const ChildOptions& options = {}) {
  arguments.insert(arguments.begin(), Narrow(ThisProgram().native()));
  return ChildProcess(arguments, options);
}

// ---- Folders ----

TEST(Paths, TheProgramFolderHoldsThisProgram) {
  EXPECT_EQ(ProgramFolder(), ThisProgram().parent_path());
}

TEST(Paths, TheLocalApplicationDataFolderIsTheUsersOwn) {
  const fs::path folder = LocalAppDataFolder();
  ASSERT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  wchar_t named[MAX_PATH];
  const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", named, MAX_PATH);
  // The call gives 0 for an unset variable and the needed size when the buffer is too small; in
  // both cases there is nothing to compare. The comparison is by the folder itself, so another
  // spelling of the same path passes.
  if (size > 0 && size < MAX_PATH) {
    EXPECT_TRUE(fs::equivalent(folder, std::wstring(named, size)));
  }
}

// temp_ redirects TMP and TEMP for each test, so the folder is looked for and made inside a fresh
// one and the user's real private folder is left alone.
class PrivateFolderTest : public testing::Test {
 protected:
  fs::path Expected() const { return temp_.path() / ("korvalen-" + UserSidText()); }
  std::string Refusal() const {
    return "The temporary folder " + Narrow(Expected().native()) +
           " is not a private folder of this user; remove it and try again";
  }
  // Both ways to the folder refuse it with the same message.
  void ExpectRefused(const std::string& what) const {
    // The plus turns each lambda into a plain function pointer; two lambdas have different types
    // and could not share one list.
    for (const auto& open : {+[] { PrivateTempFolder(); }, +[] { ExistingPrivateTempFolder(); }}) {
      try {
        open();
        ADD_FAILURE() << what << " was taken";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), Refusal()) << what;
      }
    }
  }
  // Makes the folder with exactly the given security, written in SDDL. The descriptor has to live
  // until CreateDirectoryW has used it. A failed assertion leaves just this helper, not the test
  // that called it.
  void MakeFolder(const std::wstring& sddl) const {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    const std::unique_ptr<void, LocalFreeDeleter> owner(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    ASSERT_TRUE(::CreateDirectoryW(Expected().c_str(), &attributes));
  }

  TempFolder temp_;
};

TEST_F(PrivateFolderTest, IsMadeInTheFolderThatTmpNamesForThisUserAlone) {
  // Asked before the folder is made: a missing folder is reported as nothing and is not a refusal.
  EXPECT_EQ(ExistingPrivateTempFolder(), std::nullopt);
  const fs::path folder = PrivateTempFolder();
  EXPECT_EQ(folder, Expected());
  EXPECT_TRUE(IsPrivateFolder(folder.native()));
  EXPECT_EQ(PrivateTempFolder(), folder) << "an existing private folder is taken again";
  EXPECT_EQ(ExistingPrivateTempFolder(), folder);
}

TEST_F(PrivateFolderTest, RefusesAFileOrAFolderOthersMayUse) {
  WriteFileText(Expected(), "planted");
  ExpectRefused("a file");
  // The file has the folder's own name, so it has to go before MakeFolder can use that name.
  ASSERT_TRUE(fs::remove(Expected()));
  // "D:P" shuts out inherited entries, the first entry gives this user full access and the second
  // lets everyone (WD) read. That one extra read entry is enough for the refusal.
  MakeFolder(L"D:P(A;OICI;FA;;;" + Widen(UserSidText()) + L")(A;OICI;FR;;;WD)");
  ExpectRefused("a folder everyone may read");
}

// Wine makes no reparse points; it shows a link of the Unix file system as one, and it runs Unix programs
// such as "ln". Not through ChildProcess: Wine cannot put a Unix process in a job. The process it reports
// ends before the Unix program has done its work, so the callers wait for the work itself.
bool RunUnixUnderWine(const std::string& program, const std::string& options,
                      const std::vector<fs::path>& paths) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const FARPROC address = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  const fs::path file = L"Z:\\bin\\" + Widen(program);
  // Windows itself has no such function in kernel32, so there the helper gives false and the
  // callers know that this way is closed. Under Wine, drive Z: usually shows the root of the Unix
  // file system.
  if (address == nullptr || !fs::exists(file)) return false;
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(address));
  std::string line = program + " " + options;
  for (const fs::path& path : paths) {
    // Wine allocates the name on the process heap, so it is given back there once it has been
    // copied into the line.
    char* name = unix_name(path.c_str());
    line.append(" \"").append(name != nullptr ? name : "").append("\"");
    ::HeapFree(::GetProcessHeap(), 0, name);
  }
  std::wstring wide_line = Widen(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(file.c_str(), wide_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
    return false;
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  ::WaitForSingleObject(process.get(), INFINITE);
  // This says that the program was started, not that it succeeded: the exit code is not looked at,
  // and callers check the file system instead.
  return true;
}

// The Unix side's change reaches Wine's view of the file a little later.
void WaitForAttributes(const fs::path& path, const std::function<bool(DWORD)>& wanted,
                       const std::string& what) {
  WaitUntil([&] { return wanted(::GetFileAttributesW(path.c_str())); }, seconds(60), what);
}

bool MakeUnixLinkUnderWine(const fs::path& link, const fs::path& target) {
  if (!RunUnixUnderWine("ln", "-s", {target, link})) return false;
  WaitForAttributes(
      link,
      [](DWORD attributes) {
        // INVALID_FILE_ATTRIBUTES has every bit set, so it has to be ruled out first; otherwise a
        // link that is not there yet would pass for a reparse point.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      },
      "the link " + link.string() + " to show as a reparse point");
  return true;
}

// Wine's RemoveDirectoryW would remove the folder the link points at.
void RemoveUnixLinkUnderWine(const fs::path& link) {
  RunUnixUnderWine("rm", "-f", {link});
  WaitForAttributes(
      link, [](DWORD attributes) { return attributes == INVALID_FILE_ATTRIBUTES; },
      "the link " + link.string() + " to go");
}

bool SetMountPoint(const fs::path& folder, const fs::path& target) {
  // A folder can be opened just with the backup flag, and the reparse flag opens the folder itself
  // and not what it may point at.
  const UniqueHandle handle(::CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
  const std::wstring substitute = L"\\??\\" + target.native();
  const auto bytes = [](const std::wstring& text) {
    return static_cast<WORD>(text.size() * sizeof(wchar_t));
  };
  // REPARSE_DATA_BUFFER's mount point form: the substitute name and an empty print name, each ending in a
  // null character.
  std::vector<WORD> buffer(8 + substitute.size() + 2, 0);
  // The header is the tag in words 0 and 1, the data length in word 2 and a reserved word 3. Words
  // 4 to 7 hold the offsets and lengths of the two names, and the text starts at word 8.
  auto* header = reinterpret_cast<DWORD*>(buffer.data());
  header[0] = IO_REPARSE_TAG_MOUNT_POINT;
  // Counts what follows the 8-byte header: four fields of two bytes, the name and two null
  // characters. For the target C:\x the substitute has 8 characters or 16 bytes, so this is 8 + 16
  // + 4 = 28 and the print name offset below is 18.
  buffer[2] = static_cast<WORD>(8 + bytes(substitute) + 2 * sizeof(wchar_t));  // data length
  buffer[4] = 0;                                                               // substitute offset
  buffer[5] = bytes(substitute);
  buffer[6] = static_cast<WORD>(bytes(substitute) + sizeof(wchar_t));  // print name offset
  buffer[7] = 0;
  std::copy(substitute.begin(), substitute.end(), buffer.begin() + 8);
  DWORD returned = 0;
  // The size passed adds the header that the data length leaves out: 36 bytes for that example,
  // which is the whole buffer of 18 words. A folder that could not be opened gives false before
  // the call.
  return handle && ::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                     static_cast<DWORD>(8 + buffer[2]), nullptr, 0, &returned, nullptr);
}

// A junction as a user without privileges makes one: a folder with a mount point set on it.
bool MakeJunction(const fs::path& link, const fs::path& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  // If the mount point cannot be set, the plain folder is removed again, because the link that the
  // test tries next needs the same name.
  if (SetMountPoint(link, target)) return true;
  ::RemoveDirectoryW(link.c_str());
  return false;
}

TEST_F(PrivateFolderTest, RefusesAJunctionOrLink) {
  const fs::path target = temp_.path() / "elsewhere";
  ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
  // The junction is tried first and the Unix link just when that fails. The result is remembered
  // because the two are removed in different ways.
  const bool junction = MakeJunction(Expected(), target);
  if (!junction && !MakeUnixLinkUnderWine(Expected(), target))
    GTEST_SKIP() << "this system makes neither a junction nor a link";
  ExpectRefused("a link");
  EXPECT_TRUE(fs::is_empty(target)) << "nothing was made where the link points";
  // RemoveDirectoryW takes away a junction without touching the folder it points at.
  if (junction) {
    ::RemoveDirectoryW(Expected().c_str());
  } else {
    RemoveUnixLinkUnderWine(Expected());
  }
}

TEST_F(PrivateFolderTest, RefusesAFolderOfAnotherOwner) {
  // The administrators may own what an administrator makes; everyone else is refused such a folder.
  MakeFolder(L"O:WDD:P(A;OICI;FA;;;" + Widen(UserSidText()) + L")");
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const UniqueHandle folder(::CreateFileW(Expected().c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // The owner points into the descriptor, so the descriptor must not be freed before the
  // comparison below. The owner is read back because a system may ignore the one that was asked
  // for, and then there is nothing to refuse.
  ASSERT_EQ(::GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  const std::unique_ptr<void, LocalFreeDeleter> descriptor_owner(descriptor);
  std::vector<BYTE> user = CurrentUserSid();
  if (::EqualSid(owner, user.data())) GTEST_SKIP() << "this system gives every new folder to its maker";
  ExpectRefused("a folder of everyone");
}

TEST(TickCount, CountsTheMillisecondsOfTheSystem) {
  const uint32_t before = static_cast<uint32_t>(::GetTickCount64());
  const uint32_t count = TickCount();
  // The unsigned difference stays right when the 32-bit count wraps between the two readings: from
  // 0xFFFFFFF0 to 5 it is 21.
  EXPECT_LE(count - before, 1000u) << "the same clock, wrapping the same way";
}

// ---- Files handed to other programs ----

// The mark that browsers give their downloads, in the file's own stream, which the receiving program reads
// through the same name; a file that cannot be marked is reported, never handed on unmarked.
TEST(InternetZone, ADownloadedFileIsMarkedAsFromTheInternet) {
  TempFolder temp;
  const fs::path file = temp.path() / L"report.kvprint";
  std::ofstream(file) << "bytes";
  MarkAsFromInternet(file);
  // The name after the colon opens a second stream of the same file. Binary mode keeps the "\r\n"
  // visible to the comparison.
  std::ifstream stream(fs::path(file.native() + L":Zone.Identifier"), std::ios::binary);
  const std::string mark((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mark, "[ZoneTransfer]\r\nZoneId=3\r\n");
  // The folder is missing as well as the file, so there is no place where the mark could be
  // written.
  EXPECT_THROW(MarkAsFromInternet(temp.path() / L"missing" / L"report.kvprint"), std::runtime_error);
}

// ---- Working folders of runs ----

class RunFolderTest : public testing::Test {
 protected:
  fs::path Private() const { return temp_.path() / ("korvalen-" + UserSidText()); }
  // Lists files and folders below the private folder with forward slashes. They are sorted because
  // the iterator promises no order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(Private()))
      names.push_back(Narrow(entry.path().lexically_relative(Private()).generic_wstring()));
    std::sort(names.begin(), names.end());
    return names;
  }
  // A run that is killed: a child makes its folder, journals a change and dies without tidying up.
  static void KilledRun(const std::string& undo) {
    // The child inherits TMP and TEMP from the fixture, so its run lands in the same private
    // folder. Exit code 0 shows that it reached its own TerminateProcess call; an unknown role
    // would give 91.
    ChildProcess child = StartRole({kRoleKilledRun, undo});
    const std::optional<ChildExit> ended = child.Wait(seconds(60));
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->code, 0);
  }

  TempFolder temp_;
};

TEST_F(RunFolderTest, ARunTakesAwayAllButItsKeptFiles) {
  fs::path kept;
  {
    RunFolder run;
    EXPECT_EQ(run.Path().parent_path(), Private());
    EXPECT_TRUE(IsPrivateFolder(run.Path().native()));
    fs::create_directories(run.Path() / "ZELT5-1.dir" / "deeper");
    WriteFileText(run.Path() / "ZELT5-1", "zip");
    WriteFileText(run.Path() / "ZELT5-1.dir" / "a.wtxt", "printed");
    WriteFileText(run.Path() / "ZELT5-1.dir" / "deeper" / "b.wtxt", "printed");
    ::SetFileAttributesW((run.Path() / "ZELT5-1").c_str(), FILE_ATTRIBUTE_READONLY);
    kept = run.Path() / "ZELT5-1.dir" / "bDEL=F.wtxt";
    WriteFileText(kept, "kept");
    run.Keep(kept);
    // A second run at the same time gets a folder of its own. It keeps nothing, so no trace of it
    // may show in the entries after the block.
    RunFolder other;
    EXPECT_NE(other.Path(), run.Path());
  }
  // The kept file lies in ZELT5-1.dir inside the run's folder, so the run's name is two levels up.
  const std::string run_name = Narrow(kept.parent_path().parent_path().filename().native());
  // The folders on the way to the kept file stay with it. Its neighbours go, the read-only ZELT5-1
  // among them.
  EXPECT_EQ(Entries(), (std::vector<std::string>{run_name, run_name + "/ZELT5-1.dir",
                                                 run_name + "/ZELT5-1.dir/bDEL=F.wtxt"}));
  // The callback agrees to everything, so nothing but the sweep's own judgement protects the kept
  // file here.
  SweepEndedRuns([](const std::string&) { return true; });
  EXPECT_EQ(ReadFileText(kept), "kept") << "kept files are no leftovers";
}

TEST_F(RunFolderTest, TheNextStartUndoesAKilledRunAndLeavesLiveOnesAlone) {
  RunFolder live;
  // The live run has an open journal entry too, so the sweep cannot go by the journal alone and
  // must notice that the run is still going.
  live.Journal("live change");
  KilledRun("duplex\t1\toffice");
  std::vector<std::string> undone;
  // Stands for whether the change can be put right now; the callback returns it, so the first
  // sweep fails to undo the entry and the second succeeds.
  bool reachable = false;
  const auto undo = [&](const std::string& entry) {
    undone.push_back(entry);
    return reachable;
  };
  SweepEndedRuns(undo);
  EXPECT_EQ(undone, std::vector<std::string>{"duplex\t1\toffice"});
  // Three entries belong to the live run (folder, journal, lock) and four to the killed one, which
  // has job.wtxt besides.
  EXPECT_EQ(Entries().size(), 7u) << "a change that could not be put right keeps its folder for later";

  reachable = true;
  SweepEndedRuns(undo);
  // The entry that failed is offered once more, which makes two calls in all; the live run's entry
  // is in neither sweep.
  EXPECT_EQ(undone.size(), 2u);
  const std::string live_name = Narrow(live.Path().filename().native());
  EXPECT_EQ(Entries(), (std::vector<std::string>{live_name, live_name + "/journal", live_name + "/lock"}));
}

TEST_F(RunFolderTest, AChangeARunCouldNotPutRightIsUndoneAtTheNextStart) {
  {
    RunFolder run;
    // Journal returns what Undone needs to close that same entry. The second entry is still open
    // when the run is destroyed, so its folder has to outlast the run for the sweep to find it.
    run.Undone(run.Journal("put right"));
    run.Journal("printer offline");
  }
  std::vector<std::string> undone;
  SweepEndedRuns([&](const std::string& entry) {
    undone.push_back(entry);
    return true;
  });
  EXPECT_EQ(undone, std::vector<std::string>{"printer offline"});
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// ---- Children ----

TEST(ChildProcess, WaitTellsHowTheChildEnded) {
  // The exit code is an unsigned 32-bit number to the system, so -1 travels as 0xFFFFFFFF and has
  // to come back as -1.
  for (const int code : {0, 3, -1}) {
    ChildProcess child = StartRole({kRoleExit, std::to_string(code)});
    EXPECT_GT(child.Pid(), 0);
    const std::optional<ChildExit> ended = child.Wait(seconds(60));
    ASSERT_TRUE(ended) << code;
    EXPECT_EQ(ended->code, code);
    EXPECT_EQ(ended->signal, 0);
    // Waiting leaves the child started even after it has ended; Kill lets it go, after which there
    // is no process id and Wait gives nothing at once.
    EXPECT_TRUE(child.Started()) << "an ended child is reaped with its group, by its owner";
    child.Kill();
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.Pid(), -1);
    EXPECT_FALSE(child.Wait(milliseconds(0)));
  }
}

TEST(ChildProcess, EndsEverythingItsChildStartedWhenItGoes) {
  const struct {
    const char* mode;
    bool leader_ends_first;
  } cases[] = {
      {"stay", false},
      // The child is gone, the program it started is not: the job is still ended with the owner.
      {"leave", true},
  };
  for (const auto& c : cases) {
    // The pipe is declared outside the inner block so that it outlives the child and can still be
    // read after the child's destructor has run.
    Pipe pipe;
    {
      ChildOptions options;
      options.output = pipe.WriteEnd();
      ChildProcess child = StartRole({kRoleStartSleeper, c.mode}, options);
      // Our own write end has to go, or the last read could not tell that the children have gone.
      pipe.write.Reset();
      ASSERT_EQ(Read(pipe.read, /*until_line=*/true), "started\n") << c.mode;
      if (c.leader_ends_first) {
        const std::optional<ChildExit> ended = child.Wait(seconds(60));
        ASSERT_TRUE(ended) << c.mode;
        EXPECT_EQ(ended->code, 0) << c.mode;
      } else {
        // A wait of zero just looks: no result means that the child is still running, so its
        // destructor has two processes to end.
        EXPECT_FALSE(child.Wait(milliseconds(0))) << c.mode;
      }
    }
    // An empty text means that every writer has gone without writing more. A surviving sleeper
    // would hold its end open, and Read would give nothing after a minute.
    EXPECT_EQ(Read(pipe.read), "") << c.mode << ": a process of the job still holds the pipe";
  }
}

TEST(ChildProcess, GetsItsArgumentsAsGivenWithoutAShell) {
  // Windows passes one command line, so the arguments have to be quoted and split again unchanged.
  // Backslashes count as themselves except before a quote, where they are doubled: two backslashes
  // and a quote inside an argument are written as five backslashes and a quote. A trailing
  // backslash before the closing quote needs the same care.
  const std::vector<std::string> arguments = {
      "plain",
      "",
      "two words",
      "tab\there",
      "say \"hi\"",
      "\"",
      "C:\\folder\\",
      "end space\\ ",
      "\\\"",
      "a\\\\\"b",
      "\\\\\\",
      "a\\b\\\\c",
      "new\nline",
      "%PATH% & | < > ^",
      "\xc3\xbc \xe2\x82\xac",
      "'single'",
  };
  // The program's name with a blank in it is split from the arguments by its own rules.
  TempFolder temp;
  const fs::path copy = temp.path() / "with blank" / "copy of test.exe";
  fs::create_directories(copy.parent_path());
  ASSERT_TRUE(::CopyFileW(ThisProgram().c_str(), copy.c_str(), TRUE));
  for (const fs::path& program : {ThisProgram(), copy}) {
    Pipe pipe;
    ChildOptions options;
    options.output = pipe.WriteEnd();
    std::vector<std::string> argv = {Narrow(program.native()), kRoleEchoArguments};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child(argv, options);
    pipe.write.Reset();
    const std::optional<std::string> echoed = Read(pipe.read);
    ASSERT_TRUE(echoed) << program;
    EXPECT_EQ(Split(*echoed, '\0'), arguments) << program;
  }
}

TEST(ChildProcess, GetsTheWholeEnvironmentItIsGivenOrOurs) {
  const ScopedVariable ours(L"KORVALEN_PARENT_ONLY", L"1");
  // The map sorts by bytes, which gives GREETING, Zeta, alpha. Without regard to case the order is
  // alpha, GREETING, Zeta, so a block written in the map's order would fail below. "Zeta" also has
  // an equals sign in its value.
  const std::map<std::string, std::string> given = {
      {"GREETING", "hello"}, {"alpha", "\xc3\xbc"}, {"Zeta", "a=b"}};
  for (const bool give : {true, false}) {
    Pipe pipe;
    ChildOptions options;
    options.output = pipe.WriteEnd();
    // Left unset, the option makes the child get this process's environment, the marker variable
    // included.
    if (give) options.environment = given;
    ChildProcess child = StartRole({kRoleEchoEnvironment}, options);
    pipe.write.Reset();
    const std::optional<std::string> echoed = Read(pipe.read);
    ASSERT_TRUE(echoed);
    const std::vector<std::string> entries = Split(*echoed, '\0');
    // An entry that is not found gets the position past the end, so "less than missing" means that
    // it is there.
    const auto position = [&](const std::string& entry) {
      return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    const auto missing = static_cast<std::ptrdiff_t>(entries.size());
    if (give) {
      EXPECT_EQ(position("KORVALEN_PARENT_ONLY=1"), missing) << "nothing of ours leaks in";
      // In the order the system keeps: by name, without regard to case. (Wine adds its own after them.)
      EXPECT_LT(position("alpha=\xc3\xbc"), position("GREETING=hello"));
      EXPECT_LT(position("GREETING=hello"), position("Zeta=a=b"));
      EXPECT_LT(position("Zeta=a=b"), missing);
    } else {
      EXPECT_LT(position("KORVALEN_PARENT_ONLY=1"), missing);
    }
  }
}

TEST(ChildProcess, ConnectsTheStandardStreamsItIsGiven) {
  const struct {
    bool input_from_pipe;
    const char* expected;
  } cases[] = {{true, "to the child"}, {false, ""}};
  for (const auto& c : cases) {
    Pipe input;
    Pipe error;
    ChildOptions options;
    // Without this the child is given no input at all and must find its end at once, which is why
    // the second case expects an empty text.
    if (c.input_from_pipe) options.input = input.ReadEnd();
    options.error = error.WriteEnd();
    ChildProcess child = StartRole({kRoleInputToError}, options);
    error.write.Reset();
    // The child has its own copy of the read end by now. In the second case no reader is left, so
    // the write below fails, and its result is not looked at.
    input.read.Reset();
    DWORD written = 0;
    ::WriteFile(input.write.get(), "to the child", 12, &written, nullptr);
    // Closing the write end is what tells the child that its input is over; until then it would
    // wait for more and keep its error stream open.
    input.write.Reset();
    EXPECT_EQ(Read(error.read), c.expected);
    const std::optional<ChildExit> ended = child.Wait(seconds(60));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->code, 0);
  }
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsReportedWithTheReason) {
  try {
    ChildProcess child({"C:\\nonexistent\\program.exe"});
    FAIL() << "started";
  } catch (const std::system_error& error) {
    EXPECT_TRUE(std::string_view(error.what()).starts_with("Cannot start C:\\nonexistent\\program.exe: "))
        << error.what();
    // The folder is missing, not just the file, so the system's reason is the path error.
    EXPECT_EQ(error.code().value(), ERROR_PATH_NOT_FOUND);
  }
  // CreateProcessW, left to search by itself, also looks in the folder of the calling program.
  // This program's own bare name therefore shows whether such a search takes place.
  const std::string name = Narrow(ThisProgram().stem().native());
  EXPECT_THROW(ChildProcess({name, kRoleExit, "0"}), std::system_error) << "no PATH search unless asked";
}

TEST(ChildProcess, SearchesThePathWhenAskedButNeverTheCurrentFolder) {
  TempFolder temp;
  ASSERT_TRUE(::CopyFileW(ThisProgram().c_str(), (temp.path() / "only-here.exe").c_str(), TRUE));
  const CurrentFolder current(temp.path());
  ChildOptions options;
  options.search_path = true;
  {
    // The copy lies in the current folder, which "." names outright and which an empty entry is
    // often taken to mean. Neither may lead to it.
    const ScopedVariable path(L"PATH", L".;;" + SystemFolder().native());
    EXPECT_THROW(ChildProcess({"only-here", kRoleExit, "0"}, options), std::system_error);
  }
  // The same copy is found once its folder is listed by its full path, and code 7 shows that it
  // ran. The name is given without ".exe".
  const ScopedVariable path(L"PATH", SystemFolder().native() + L";" + temp.path().native());
  ChildProcess child({"only-here", kRoleExit, "7"}, options);
  const std::optional<ChildExit> ended = child.Wait(seconds(60));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, 7);
}

// ---- Libraries ----

std::string Thrown(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  // No expected message reads like this, so a call that wrongly succeeds fails the comparison.
  return "nothing thrown";
}

TEST(DynamicLibrary, LoadsOnlyByAbsolutePathOrFromTheSystemFolder) {
  EXPECT_EQ(Thrown([] { DynamicLibrary("kernel32.dll"); }), "not an absolute path: kernel32.dll");
  // A path that starts with a backslash but names no drive depends on the current drive, so it
  // does not count as absolute.
  EXPECT_EQ(Thrown([] { DynamicLibrary("\\Windows\\kernel32.dll"); }),
            "not an absolute path: \\Windows\\kernel32.dll");
  // The last name has no separator but does have a drive, which makes it relative to that drive's
  // current folder.
  for (const char* name : {"..\\kernel32.dll", "C:\\Windows\\System32\\kernel32.dll", "C:kernel32.dll"})
    EXPECT_EQ(Thrown([&] { DynamicLibrary::System(name); }), std::string("not a bare library name: ") + name);

  const DynamicLibrary by_path(SystemFolder() / "version.dll");
  EXPECT_NE(by_path.Symbol("GetFileVersionInfoSizeW"), nullptr);
  const DynamicLibrary system = DynamicLibrary::System("kernel32.dll");
  EXPECT_NE(system.Symbol("GetTickCount"), nullptr);
  EXPECT_EQ(system.Symbol("NoSuchEntryPoint"), nullptr);

  const fs::path missing = SystemFolder() / "korvalen-missing.dll";
  EXPECT_TRUE(
      Thrown([&] { DynamicLibrary{missing}; }).starts_with("cannot load " + Narrow(missing.native()) + ": "));
}

TEST(DynamicLibrary, ASystemLibraryIsNeverTakenFromTheCurrentFolder) {
  TempFolder temp;
  // The copy has a name that the system folder lacks, so loading it by that name could succeed
  // just by way of the current folder.
  const fs::path copy = temp.path() / "korvalen-planted.dll";
  ASSERT_TRUE(::CopyFileW((SystemFolder() / "version.dll").c_str(), copy.c_str(), TRUE));
  const CurrentFolder current(temp.path());
  EXPECT_TRUE(Thrown([] { DynamicLibrary::System("korvalen-planted.dll"); }).starts_with("cannot load"));
  EXPECT_TRUE(DynamicLibrary(copy).Loaded()) << "the planted file is a library that loads";
}

TEST(DynamicLibrary, AKeptLibraryStaysInMemory) {
  const struct {
    const wchar_t* name;
    bool keep_mapped;
  } cases[] = {{L"msimg32.dll", true}, {L"winspool.drv", false}};
  for (const auto& c : cases) {
    if (::GetModuleHandleW(c.name) != nullptr) GTEST_SKIP() << Narrow(c.name) << " was loaded already";
    // The library object is a temporary and is gone at the end of this statement, so the next line
    // sees whether the module stayed without it. GetModuleHandleW does not hold the module itself.
    DynamicLibrary::System(Narrow(c.name), c.keep_mapped);
    EXPECT_EQ(::GetModuleHandleW(c.name) != nullptr, c.keep_mapped) << Narrow(c.name);
  }
}

// A string literal cannot be a template argument, but an array with static storage can.
constexpr char kKernel[] = "kernel32";

TEST(DynamicLibrary, AnEntryPointBindingResolvesTheSystemsFunctions) {
  using Binding = EntryPointBinding<kKernel>;
  using Function = DWORD(WINAPI*)(LPCWSTR);
  // The pointer starts at a function of the same signature that throws, so a call before Resolve
  // gives a message and does not jump to a null address.
  Function length = &Binding::NotLoaded<Function>::Call;
  EXPECT_EQ(Thrown([&] { length(L"x"); }), "kernel32 is not loaded");
  const DynamicLibrary kernel = DynamicLibrary::System("kernel32.dll");
  EXPECT_EQ(Thrown([&] { Binding::Resolve(kernel, "NoSuchEntryPoint", length); }),
            "Symbol \"NoSuchEntryPoint\" was not found in kernel32");
  Binding::Resolve(kernel, "GetFileAttributesW", length);
  // The resolved pointer now reaches the real function, which reports a missing path by this
  // value.
  EXPECT_EQ(length(L"C:\\korvalen\\missing"), INVALID_FILE_ATTRIBUTES);
}

// ---- The system's version ----

TEST(OsVersion, IsTheWindowsVersionNumber) {
  EXPECT_TRUE(std::regex_match(OsVersionText(), std::regex(R"(\d+\.\d+\.\d+)"))) << OsVersionText();
  EXPECT_EQ(OsVersionFromOsRelease("ID=arch\n"), "arch") << "the shared part is in the Windows build too";
}

}  // namespace
}  // namespace korvalen::platform

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = korvalen::platform::WideArguments();
  // The role is looked for before the test framework starts: a child that went on to run the tests
  // would start children of its own. Test options begin with dashes, so a normal run does not look
  // like a role.
  if (arguments.size() >= 2 && arguments[1].starts_with("role:"))
    return korvalen::platform::PlayRole(arguments);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
