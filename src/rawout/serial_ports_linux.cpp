/*
 * Finds the serial ports in sysfs, adds the user's listed ones and checks names against both.
 * DevicePorts reads the folder anew on each call.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

constexpr const char* kSysTtyFolder = "/sys/class/tty";

std::vector<std::string> DevicePorts() {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no entries instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(kSysTtyFolder, error)) {
    if (std::filesystem::exists(entry.path() / "device", error))
      names.push_back("/dev/" + entry.path().filename().string());
  }
  // Directory order is unspecified; sorting is by text, so ttyS10 comes before ttyS2.
  std::sort(names.begin(), names.end());
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> SystemSerialPorts(const ListedDevices& listed) {
  std::vector<std::string> names = DevicePorts();
  for (std::string& name : listed.SerialPorts()) names.push_back(std::move(name));
  return names;
}

bool SerialPortExists(const std::string& name, const ListedDevices& listed) {
  // A match among the device ports skips the listed ones and whatever error reading them might
  // raise.
  return Contains(DevicePorts(), name) || Contains(listed.SerialPorts(), name);
}

}  // namespace korvalen::rawout
