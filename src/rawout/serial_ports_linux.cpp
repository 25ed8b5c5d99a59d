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

}  // namespace

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kSysTtyFolder, error)) {
    if (std::filesystem::exists(entry.path() / "device", error))
      names.push_back("/dev/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  AppendCommaList(names, app::ConfigValue(kSerialPortsKey, ""));
  return names;
}

bool SerialPortExists(const std::string& name) {
  const auto names = SystemSerialPorts();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace korvalen::rawout
