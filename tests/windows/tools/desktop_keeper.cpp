// Stays on the desktop of a Wine prefix for a while, with no standard streams of anyone's:
//
//   korvalen-desktop-keeper.exe <seconds> <ready file>
//
// Wine closes a desktop one second after its last program ends, and the next program that needs one starts
// the desktop process again, which then holds that program's standard error until the desktop closes: a
// test that passed in a tenth of a second looked as if it ran for a minute, and a program that came just as
// a desktop closed could find none. wine-run.sh starts a keeper before the first program and a fresh one
// before the last grows old, so the desktop lives as long as the tests come. The ready file is made once
// the desktop is there.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const long seconds = std::wcstol(argv[1], nullptr, 10);
  if (seconds <= 0 || ::GetDesktopWindow() == nullptr) return 1;
  const HANDLE ready = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  ::CloseHandle(ready);
  ::Sleep(static_cast<DWORD>(seconds) * 1000);
  return 0;
}
