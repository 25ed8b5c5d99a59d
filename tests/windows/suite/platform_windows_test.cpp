// The platform layer on Windows: where the program finds its folders, the private folder for job files, the
// libraries it loads, and what the contracts of every system do not say of the working folders of runs and
// the children it starts (tests/contract).
#include <windows.h>
// These need <windows.h> before them.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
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
#include "support/child_roles_windows.h"
#include "support/scoped_variable_windows.h"
#include "support/wait_until.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// ---- Small helpers of the test program ----

fs::path ThisProgram() {
  std::wstring name(32768, L'\0');
  name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return name;
}

fs::path SystemFolder() {
  wchar_t folder[MAX_PATH];
  return std::wstring(folder, ::GetSystemDirectoryW(folder, MAX_PATH));
}

std::string UserSidText() {
  std::vector<BYTE> sid = CurrentUserSid();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) throw std::runtime_error("no SID text");
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owner(text);
  return Narrow(text);
}

void WriteFileText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

using test::ScopedVariable;
using test::WaitUntil;

// A fresh folder, removed with everything in it at the end; the system's temporary folder points into it
// while it lives.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const fs::path root(std::wstring(base, ::GetTempPathW(MAX_PATH + 1, base)));
    for (int i = 0;; ++i) {
      path_ =
          root / (L"platform-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(i));
      if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
    tmp_.emplace(L"TMP", path_.native());
    temp_.emplace(L"TEMP", path_.native());
  }
  ~TempFolder() {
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

class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(old_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path old_;
};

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
  if (size > 0 && size < MAX_PATH) {
    EXPECT_TRUE(fs::equivalent(folder, std::wstring(named, size)));
  }
}

class PrivateFolderTest : public testing::Test {
 protected:
  fs::path Expected() const { return temp_.path() / ("korvalen-" + UserSidText()); }
  std::string Refusal() const {
    return "The temporary folder " + Narrow(Expected().native()) +
           " is not a private folder of this user; remove it and try again";
  }
  // Both ways to the folder refuse it with the same message.
  void ExpectRefused(const std::string& what) const {
    for (const auto& open : {+[] { PrivateTempFolder(); }, +[] { ExistingPrivateTempFolder(); }}) {
      try {
        open();
        ADD_FAILURE() << what << " was taken";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), Refusal()) << what;
      }
    }
  }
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
  ASSERT_TRUE(fs::remove(Expected()));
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
  if (address == nullptr || !fs::exists(file)) return false;
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(address));
  std::string line = program + " " + options;
  for (const fs::path& path : paths) {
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
  auto* header = reinterpret_cast<DWORD*>(buffer.data());
  header[0] = IO_REPARSE_TAG_MOUNT_POINT;
  buffer[2] = static_cast<WORD>(8 + bytes(substitute) + 2 * sizeof(wchar_t));  // data length
  buffer[4] = 0;                                                               // substitute offset
  buffer[5] = bytes(substitute);
  buffer[6] = static_cast<WORD>(bytes(substitute) + sizeof(wchar_t));  // print name offset
  buffer[7] = 0;
  std::copy(substitute.begin(), substitute.end(), buffer.begin() + 8);
  DWORD returned = 0;
  return handle && ::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                     static_cast<DWORD>(8 + buffer[2]), nullptr, 0, &returned, nullptr);
}

// A junction as a user without privileges makes one: a folder with a mount point set on it.
bool MakeJunction(const fs::path& link, const fs::path& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  if (SetMountPoint(link, target)) return true;
  ::RemoveDirectoryW(link.c_str());
  return false;
}

TEST_F(PrivateFolderTest, RefusesAJunctionOrLink) {
  const fs::path target = temp_.path() / "elsewhere";
  ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
  const bool junction = MakeJunction(Expected(), target);
  if (!junction && !MakeUnixLinkUnderWine(Expected(), target))
    GTEST_SKIP() << "this system makes neither a junction nor a link";
  ExpectRefused("a link");
  EXPECT_TRUE(fs::is_empty(target)) << "nothing was made where the link points";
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
  std::ifstream stream(fs::path(file.native() + L":Zone.Identifier"), std::ios::binary);
  const std::string mark((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mark, "[ZoneTransfer]\r\nZoneId=3\r\n");
  EXPECT_THROW(MarkAsFromInternet(temp.path() / L"missing" / L"report.kvprint"), std::runtime_error);
}

// ---- Children (the rest is child_process_contract_test.cpp) ----

std::vector<std::string> OnlyHere(int code) {
  std::vector<std::string> command = test::ExitRole(code);
  command.insert(command.begin(), "only-here");
  return command;
}

TEST(ChildProcess, SearchesThePathWhenAskedButNeverTheCurrentFolder) {
  TempFolder temp;
  ASSERT_TRUE(::CopyFileW(ThisProgram().c_str(), (temp.path() / "only-here.exe").c_str(), TRUE));
  const CurrentFolder current(temp.path());
  ChildOptions options;
  options.search_path = true;
  {
    const ScopedVariable path(L"PATH", L".;;" + SystemFolder().native());
    EXPECT_THROW(ChildProcess(OnlyHere(0), options), std::system_error);
  }
  const ScopedVariable path(L"PATH", SystemFolder().native() + L";" + temp.path().native());
  ChildProcess child(OnlyHere(7), options);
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
  return "nothing thrown";
}

TEST(DynamicLibrary, LoadsOnlyByAbsolutePathOrFromTheSystemFolder) {
  EXPECT_EQ(Thrown([] { DynamicLibrary("kernel32.dll"); }), "not an absolute path: kernel32.dll");
  EXPECT_EQ(Thrown([] { DynamicLibrary("\\Windows\\kernel32.dll"); }),
            "not an absolute path: \\Windows\\kernel32.dll");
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
    DynamicLibrary::System(Narrow(c.name), c.keep_mapped);
    EXPECT_EQ(::GetModuleHandleW(c.name) != nullptr, c.keep_mapped) << Narrow(c.name);
  }
}

constexpr char kKernel[] = "kernel32";

TEST(DynamicLibrary, AnEntryPointBindingResolvesTheSystemsFunctions) {
  using Binding = EntryPointBinding<kKernel>;
  using Function = DWORD(WINAPI*)(LPCWSTR);
  Function length = &Binding::NotLoaded<Function>::Call;
  EXPECT_EQ(Thrown([&] { length(L"x"); }), "kernel32 is not loaded");
  const DynamicLibrary kernel = DynamicLibrary::System("kernel32.dll");
  EXPECT_EQ(Thrown([&] { Binding::Resolve(kernel, "NoSuchEntryPoint", length); }),
            "Symbol \"NoSuchEntryPoint\" was not found in kernel32");
  Binding::Resolve(kernel, "GetFileAttributesW", length);
  EXPECT_EQ(length(L"C:\\korvalen\\missing"), INVALID_FILE_ATTRIBUTES);
}

// ---- The system's version ----

TEST(OsVersion, IsTheWindowsVersionNumber) {
  EXPECT_TRUE(std::regex_match(OsVersionText(), std::regex(R"(\d+\.\d+\.\d+)"))) << OsVersionText();
  EXPECT_EQ(OsVersionFromOsRelease("ID=arch\n"), "arch") << "the shared part is in the Windows build too";
}

}  // namespace
}  // namespace korvalen::platform
