// What of the Windows user interface shows without a display: which form the boxes take, the texts handed to
// the controls, and the arguments as the program reads them from its own command line. The command line and
// the console form cross a process boundary, so this program starts itself as the child that reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/desktop_ui.h"
#include "platform/user_interface.h"
#include "platform/windows/windows_ui.h"
#include "platform/windows/windows_wide_text.h"
#include "support/scoped_variable_windows.h"

namespace korvalen::platform {
namespace {

using test::ScopedVariable;

bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(DesktopBackend, TheConsoleIsChosenOnRequestOrWithoutADisplay) {
  struct Case {
    std::optional<std::wstring> console_ui;
    std::optional<std::wstring> display;
    bool desktop;
  };
  const Case cases[] = {
      {L"1", L":99", false},        {L"1", std::nullopt, false}, {L"0", L":99", true},
      {std::nullopt, L":99", true}, {L"", L":99", true},
  };
  for (const Case& c : cases) {
    const ScopedVariable console_ui(L"KORVALEN_CONSOLE_UI", c.console_ui);
    const ScopedVariable display(L"DISPLAY", c.display);
    EXPECT_EQ(DesktopBackend() != nullptr, c.desktop)
        << "KORVALEN_CONSOLE_UI=" << Narrow(c.console_ui.value_or(L"(unset)"))
        << " DISPLAY=" << Narrow(c.display.value_or(L"(unset)"));
  }
}

// Wine's boxes return at once when it has no X display to draw on.
TEST(DesktopBackend, WineWithoutADisplayUsesTheConsole) {
  if (!RunningUnderWine()) GTEST_SKIP() << "Windows always has its desktop";
  const ScopedVariable console_ui(L"KORVALEN_CONSOLE_UI", std::nullopt);
  for (const std::optional<std::wstring>& display :
       {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
    const ScopedVariable unset(L"DISPLAY", display);
    EXPECT_EQ(DesktopBackend(), nullptr);
  }
}

// A multi-line EDIT control breaks lines at CR LF only; a lone LF or CR shows as nothing or a box.
TEST(ToWindowsText, EveryLineBreakBecomesCrLfAndTheTextUtf16) {
  struct Case {
    std::string text;
    std::wstring expected;
  };
  const Case cases[] = {
      {"one\r\ntwo\rthree\nfour", L"one\r\ntwo\r\nthree\r\nfour"},
      {"\n\n\r\r\r\n\n", L"\r\n\r\n\r\n\r\n\r\n\r\n"},
      {"Grüße\n€ \xF0\x9F\x96\xA8 印刷", L"Grüße\r\n€ \U0001F5A8 印刷"},
      {"", L""},
      {"no break", L"no break"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWindowsText(c.text), c.expected) << c.text;
}

// ---- This program as a child ----

// A file that takes a child's standard stream; the child inherits the handle, the file goes with ours.
class StreamFile {
 public:
  StreamFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, folder);
    ::GetTempFileNameW(folder, L"kvt", 0, path);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle_ = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  }
  explicit StreamFile(std::string_view contents) : StreamFile() {
    DWORD written = 0;
    ::WriteFile(handle_, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
  }
  ~StreamFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  HANDLE get() const { return handle_; }
  std::string Contents() const {
    ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(handle_, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct ChildResult {
  DWORD exit_code = 0;
  std::string out;
  std::string err;
};

std::wstring ThisProgram() {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// Runs one disabled test of this program in a child with `arguments` after the test's own, and `input` on
// its standard input.
ChildResult RunChildTest(const std::wstring& test, const std::wstring& arguments,
                         std::string_view input = "") {
  std::wstring command_line =
      L"\"" + ThisProgram() + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + test + L" " + arguments;
  const StreamFile in(input);
  const StreamFile out;
  const StreamFile err;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION process{};
  ChildResult result;
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    ADD_FAILURE() << "the child does not start: " << ::GetLastError();
    return result;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &result.exit_code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.out = out.Contents();
  result.err = err.Contents();
  return result;
}

// Bytes as they are, with no translation of line breaks by the C runtime.
void WriteRaw(DWORD stream, std::string_view bytes) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The child: writes each argument it was started with, one a line.
TEST(ChildOfTheCommandLineTest, DISABLED_WritesItsArguments) {
  std::string lines;
  for (const std::string& argument : ProgramArguments(0, nullptr)) lines.append(argument).append("\n");
  WriteRaw(STD_ERROR_HANDLE, lines);
}

TEST(ProgramArguments, QuotedArgumentsAndTextOutsideAsciiArriveWholeInUtf8) {
  const std::wstring test = L"ChildOfTheCommandLineTest.DISABLED_WritesItsArguments";
  const ChildResult child = RunChildTest(test,
                                         L"\"two words\" \"Grüße €\" plain \"a\\\"b\" 印刷\U0001F5A8 "
                                         L"\"trailing\\\\\" \"\" korvalenvi:http://h/j?a=1&b=2");
  EXPECT_EQ(child.exit_code, 0u) << child.out;
  EXPECT_EQ(child.err,
            "--gtest_also_run_disabled_tests\n--gtest_filter=" + Narrow(test) +
                "\ntwo words\nGrüße "
                "€\nplain\na\"b\n印刷\xF0\x9F\x96\xA8\ntrailing\\\n\nkorvalenvi:http://h/j?a=1&b=2\n");
}

// The child: the boxes of a user interface made the way the program makes its own, in the program's
// stream mode; the answer to the question goes to the output.
TEST(ChildOfTheConsoleTest, DISABLED_ShowsAnErrorAndAsks) {
  _setmode(_fileno(stderr), _O_BINARY);
  UserInterface ui;
  ui.ShowErrorBox("Grüße\r\nzweite Zeile");
  const Answer answer = ui.Ask("Frage", "weiter?", Answer::kOk);
  WriteRaw(STD_OUTPUT_HANDLE, answer == Answer::kOk ? "\nanswer=ok\n" : "\nanswer=cancel\n");
}

// Tests and scripts drive the program through its standard streams even where a desktop is at hand.
TEST(UserInterface, KorvalenConsoleUiPutsTheBoxesOnTheStandardStreams) {
  const ScopedVariable console_ui(L"KORVALEN_CONSOLE_UI", L"1");
  const ScopedVariable display(L"DISPLAY", L":99");
  const ChildResult child =
      RunChildTest(L"ChildOfTheConsoleTest.DISABLED_ShowsAnErrorAndAsks", L"", "cancel\r\n");
  EXPECT_EQ(child.exit_code, 0u) << child.out;
  EXPECT_EQ(child.err, "[Korvalen Error]\nGrüße\nzweite Zeile\n\n[Frage]\nweiter?\n\n");
  EXPECT_NE(child.out.find("\nanswer=cancel\n"), std::string::npos) << child.out;
}

}  // namespace
}  // namespace korvalen::platform
