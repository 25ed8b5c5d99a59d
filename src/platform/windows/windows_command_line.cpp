#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/unique_handle.h"
#include "platform/command_line.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {
namespace {

// CommandLineToArgvW returns one block from LocalAlloc.
void FreeArguments(wchar_t** arguments) {
  ::LocalFree(arguments);
}
using UniqueArguments = UniqueHandle<wchar_t*, FreeArguments>;

}  // namespace

// The C runtime's own argv would be in the ANSI code page, which cannot hold every name a web page may
// pass; the wide command line holds them all.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  const UniqueArguments arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> result;
  if (!arguments) return result;
  for (int i = 1; i < count; ++i) result.push_back(Narrow(arguments.get()[i]));
  return result;
}

}  // namespace korvalen::platform
