#include <windows.h>

#include <string>

#include "platform/desktop_ui.h"
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_ui.h"

namespace korvalen::platform {
namespace {

// Tests and scripts answer the boxes on the standard streams.
bool ConsoleRequested() {
  return EnvironmentVariable(L"KORVALEN_CONSOLE_UI") == L"1";
}

// A service or a scheduled task runs in a window station no one sees: a box there would wait for ever.
bool WindowStationVisible() {
  HWINSTA station = ::GetProcessWindowStation();  // not to be closed
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (station == nullptr || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed))
    return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine reports a visible window station even without an X display, and its message boxes then return at
// once; the display it would draw on is in its environment.
bool DisplayReachable() {
  return !RunningUnderWine() || !EnvironmentVariable(L"DISPLAY").empty();
}

}  // namespace

std::unique_ptr<UiBackend> DesktopBackend() {
  if (ConsoleRequested() || !WindowStationVisible() || !DisplayReachable()) return nullptr;
  return MakeWin32Backend();
}

}  // namespace korvalen::platform
