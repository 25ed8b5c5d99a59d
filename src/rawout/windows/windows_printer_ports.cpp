// Which port paths the Windows build writes raw print data to: decided on the path before it is opened, so
// that a refused path is never reached, and again on the open handle, so that a path that leads elsewhere
// than its spelling says (a redirected port, a link in the object namespace) is caught before a byte goes.
#include "rawout/windows/windows_printer_ports.h"

#include <winspool.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/windows/windows_wide_text.h"
#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

constexpr std::wstring_view kDeviceNamespace = L"\\\\.\\";

// Names of ports, devices and objects are the same in any letter case.
bool SameName(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

// The first component of a path and whether it is `name`.
bool FirstComponentIs(std::wstring_view path, std::wstring_view name) {
  return SameName(path.substr(0, path.find(L'\\')), name);
}

bool AnyIsNamed(const std::vector<std::wstring>& names, std::wstring_view name) {
  return std::any_of(names.begin(), names.end(),
                     [name](const std::wstring& each) { return SameName(each, name); });
}

// "LPT1" and up; there is no "LPT0".
bool IsParallelPort(std::wstring_view name) {
  if (name.size() < 4 || !StartsWith(name, L"LPT") || name[3] < L'1' || name[3] > L'9') return false;
  return std::all_of(name.begin() + 4, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The USB printer ports that the spooler lists ("USB001:"), without their colon. Its other ports are no
// device of their own ("FILE:", "NUL:") or are found elsewhere ("COM1:", "LPT1:").
std::vector<std::wstring> SpoolerUsbPorts() {
  DWORD needed = 0;
  DWORD count = 0;
  ::EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  std::vector<std::wstring> names;
  if (needed == 0 || !::EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count)) return names;
  const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    std::wstring_view name = ports[i].pName != nullptr ? ports[i].pName : L"";
    if (!name.empty() && name.back() == L':') name.remove_suffix(1);
    if (StartsWith(name, L"USB")) names.emplace_back(name);
  }
  return names;
}

std::vector<std::wstring> SerialPortNames(const ListedDevices& listed) {
  std::vector<std::wstring> names;
  for (const std::string& name : SystemSerialPorts(listed)) names.push_back(platform::Widen(name));
  return names;
}

// A redirector answers for the protocol it speaks; a local device has none to tell.
bool SpeaksNetworkProtocol(HANDLE handle) {
  FILE_REMOTE_PROTOCOL_INFO protocol{};
  return ::GetFileInformationByHandleEx(handle, FileRemoteProtocolInfo, &protocol, sizeof protocol) != FALSE;
}

// The name the handle's object has in the kernel: where the path led, whatever its spelling. Empty when it
// cannot be read.
std::wstring KernelObjectName(HANDLE handle) {
  // Room for the longest name there is (a counted string holds at most 65534 bytes).
  std::vector<std::uint64_t> buffer((sizeof(OBJECT_NAME_INFORMATION) + 65536) / sizeof(std::uint64_t) + 1);
  ULONG length = 0;
  if (::NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                      static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t)), &length) < 0)
    return {};
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
  if (name->Name.Buffer == nullptr) return {};
  return {name->Name.Buffer, name->Name.Length / sizeof(wchar_t)};
}

}  // namespace

bool MayNameAnotherComputer(std::wstring_view path) {
  std::wstring normal(path);
  std::replace(normal.begin(), normal.end(), L'/', L'\\');
  std::wstring_view rest = normal;
  if (StartsWith(rest, L"\\\\.\\") || StartsWith(rest, L"\\\\?\\") || StartsWith(rest, L"\\??\\"))
    rest.remove_prefix(4);
  else
    return StartsWith(rest, L"\\\\");
  // "Global" leads back to the same names.
  while (FirstComponentIs(rest, L"Global") && rest.size() > 6) rest.remove_prefix(7);
  return FirstComponentIs(rest, L"UNC") || FirstComponentIs(rest, L"GLOBALROOT") ||
         FirstComponentIs(rest, L"Mup");
}

bool IsNetworkObjectName(std::wstring_view name) {
  for (const std::wstring_view device :
       {L"\\Device\\Mup", L"\\Device\\LanmanRedirector", L"\\Device\\WebDavRedirector", L"\\Device\\RdpDr"}) {
    if (StartsWith(name, device) &&
        (name.size() == device.size() || name[device.size()] == L'\\' || name[device.size()] == L';'))
      return true;
  }
  return false;
}

std::optional<PermittedPort> PermitPort(const std::string& path, const ListedDevices& listed) {
  const std::wstring wide = platform::Widen(path);
  if (wide.empty() || MayNameAnotherComputer(wide)) return std::nullopt;
  std::wstring_view name = wide;
  if (StartsWith(name, kDeviceNamespace)) name.remove_prefix(kDeviceNamespace.size());
  // A port is opened by its name in the device namespace, so that nothing in the current folder stands in.
  const PermittedPort port{std::wstring(kDeviceNamespace).append(name), false};
  if (IsParallelPort(name)) return port;
  if (StartsWith(name, L"USB") && AnyIsNamed(SpoolerUsbPorts(), name)) return port;
  if (AnyIsNamed(SerialPortNames(listed), name)) return port;
  for (const std::string& entry : listed.PortPaths())
    if (SameName(platform::Widen(entry), wide)) return PermittedPort{wide, true};
  return std::nullopt;
}

bool IsPrinterHandle(HANDLE handle, const PermittedPort& port) {
  DWORD console_mode = 0;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      if (::GetConsoleMode(handle, &console_mode)) return false;
      break;
    case FILE_TYPE_PIPE:
      // Another program's pipe would take the job as its input.
      if (!port.listed) return false;
      break;
    default:
      return false;
  }
  if (SpeaksNetworkProtocol(handle)) return false;
  const std::wstring name = KernelObjectName(handle);
  return !name.empty() && !IsNetworkObjectName(name);
}

}  // namespace korvalen::rawout
