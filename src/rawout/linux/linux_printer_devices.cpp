#include "rawout/linux/linux_printer_devices.h"

#include <glob.h>

#include <string>
#include <string_view>
#include <vector>

#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

std::vector<std::string> Glob(const char* pattern) {
  glob_t found{};
  std::vector<std::string> paths;
  if (::glob(pattern, GLOB_NOSORT, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
  ::globfree(&found);
  return paths;
}

// Devices compare by their device number, so that a name is never trusted: a link or another name of a
// terminal is still the terminal.
bool AnyIsDevice(const std::vector<std::string>& paths, dev_t device) {
  for (const std::string& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device) return true;
  }
  return false;
}

}  // namespace

bool IsPrinterDevice(const struct stat& device, const ListedDevices& listed) {
  if (!S_ISCHR(device.st_mode)) return false;
  if (AnyIsDevice(Glob("/dev/lp[0-9]*"), device.st_rdev) ||
      AnyIsDevice(Glob("/dev/usb/lp[0-9]*"), device.st_rdev))
    return true;
  return AnyIsDevice(SystemSerialPorts(listed), device.st_rdev) ||
         AnyIsDevice(listed.PortPaths(), device.st_rdev);
}

}  // namespace korvalen::rawout
