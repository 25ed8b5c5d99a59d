#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "app/program.h"
#include "platform/command_line.h"
#include "platform/user_interface.h"

namespace {

// The console form of the boxes writes UTF-8. The code page belongs to the console, which outlives the
// program (the shell it was started from), so it is put back on the way out.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput() : previous_(::GetConsoleOutputCP()) {
    if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
  }
  ~Utf8ConsoleOutput() {
    if (previous_ != 0) ::SetConsoleOutputCP(previous_);
  }
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  UINT previous_;
};

}  // namespace

int wmain(int, wchar_t**) {
  const Utf8ConsoleOutput console;
  // The console form's text goes out byte for byte as on Linux (LF line ends), so that whatever reads it
  // reads one form; the console itself breaks lines at LF too.
  _setmode(_fileno(stderr), _O_BINARY);
  korvalen::platform::UserInterface ui;
  return korvalen::app::RunProgram(korvalen::platform::ProgramArguments(0, nullptr), ui);
}
