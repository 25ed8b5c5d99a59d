/*
 * Lists the serial ports that Linux publishes in sysfs as sorted /dev paths; a folder that cannot
 * be opened gives an empty list.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

constexpr const char* kSysTtyFolder = "/sys/class/tty";

}  // namespace

std::vector<std::string> SerialDevicePorts() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kSysTtyFolder, error)) {
    // An entry ttyS0 with a "device" link becomes "/dev/ttyS0"; virtual terminals lack the link.
    if (std::filesystem::exists(entry.path() / "device", error))
      names.push_back("/dev/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace korvalen::rawout
