#include <windows.h>

#include <string>

#include "platform/os_version.h"

namespace korvalen::platform {
namespace {

// RtlGetVersion tells the true version; GetVersionEx tells what the program's manifest claims to support.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string OsVersionText() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const FARPROC address = ntdll != nullptr ? ::GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  if (address == nullptr) return "Unkown Version";
  // Through the type that stands for any function, so the cast says it is meant.
  const auto get_version = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(address));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (get_version(&info) != 0) return "Unkown Version";
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
         std::to_string(info.dwBuildNumber);
}

}  // namespace korvalen::platform
