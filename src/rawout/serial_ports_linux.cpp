#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/settings_file.h"
#include "common/text.h"
#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

constexpr const char* kSysTtyFolder = "/sys/class/tty";
constexpr std::string_view kSerialPortsKey = "SerialPorts";

std::vector<std::string> DevicePorts() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kSysTtyFolder, error)) {
    if (std::filesystem::exists(entry.path() / "device", error))
      names.push_back("/dev/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListedPorts() {
  return SplitCommaList(app::ConfigValue(kSerialPortsKey, ""));
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> names = DevicePorts();
  for (std::string& name : ListedPorts()) names.push_back(std::move(name));
  return names;
}

// The settings file is read only for a port that is no device: a job to a real port prints even when the
// file is damaged, and one that needs the setting fails with the file's own error.
bool SerialPortExists(const std::string& name) {
  return Contains(DevicePorts(), name) || Contains(ListedPorts(), name);
}

}  // namespace korvalen::rawout
