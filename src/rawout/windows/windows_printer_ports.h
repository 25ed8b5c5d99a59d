#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "rawout/listed_devices.h"

namespace korvalen::rawout {

// A port path that raw print data may go to, and what is opened for it.
struct PermittedPort {
  std::wstring device;
  // A path the user listed: only such a path may be a named pipe.
  bool listed = false;
};

// Whether `path` names a printer port, decided before anything is opened: a parallel port "LPTn", a USB
// printer port that the spooler lists, one of the system's serial ports (each with or without the device
// namespace "\\.\", letter case aside), or a path the user listed in PortPaths (letter case aside). A path
// that names another computer is refused in every spelling that reaches one, listed or not, so that not even
// a connection is made. Throws what the lists throw.
std::optional<PermittedPort> PermitPort(const std::string& path, const ListedDevices& listed);

// Whether a path, as CreateFileW reads it, may name another computer: "\\server\...", the UNC device
// ("\\?\UNC\", "\\.\UNC\", "\??\UNC\", through "Global\" too) or the object root ("\\.\GLOBALROOT\..."),
// from which every redirector is reached.
bool MayNameAnotherComputer(std::wstring_view path);

// Whether the name of a kernel object lies under the provider of network paths (\Device\Mup) or one of the
// redirectors it hands them to.
bool IsNetworkObjectName(std::wstring_view name);

// Whether an opened handle may receive raw print data: a character device that is no console, or a local
// named pipe when the user listed its path; never a file, and never anything on another computer, whatever
// path led to it.
bool IsPrinterHandle(HANDLE handle, const PermittedPort& port);

}  // namespace korvalen::rawout
