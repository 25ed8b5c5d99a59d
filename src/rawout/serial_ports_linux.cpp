#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/settings_file.h"
#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

constexpr const char* kSysTtyFolder = "/sys/class/tty";
constexpr std::string_view kSerialPortsKey = "SerialPorts";

void AppendCommaList(std::vector<std::string>& names, const std::string& list) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
}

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

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> names = DevicePorts();
  AppendCommaList(names, app::ConfigValue(kSerialPortsKey, ""));
  return names;
}

// The settings file is read only for a port that is no device: a job to a real port prints even when the
// file is damaged, and one that needs the setting fails with the file's own error.
bool SerialPortExists(const std::string& name) {
  if (Contains(DevicePorts(), name)) return true;
  std::vector<std::string> listed;
  AppendCommaList(listed, app::ConfigValue(kSerialPortsKey, ""));
  return Contains(listed, name);
}

}  // namespace korvalen::rawout
