// The platform layer on Windows: where the program finds its folders, the mark of files it hands on, and what
// the contracts of every system do not say of the children it starts (tests/contract).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/child_process.h"
#include "platform/os_version.h"
#include "platform/paths.h"
#include "platform/windows/windows_internet_zone.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "support/child_roles_windows.h"
#include "support/scoped_variable_windows.h"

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

using test::ScopedVariable;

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

// ---- The system's version ----

TEST(OsVersion, IsTheWindowsVersionNumber) {
  EXPECT_TRUE(std::regex_match(OsVersionText(), std::regex(R"(\d+\.\d+\.\d+)"))) << OsVersionText();
  EXPECT_EQ(OsVersionFromOsRelease("ID=arch\n"), "arch") << "the shared part is in the Windows build too";
}

}  // namespace
}  // namespace korvalen::platform
