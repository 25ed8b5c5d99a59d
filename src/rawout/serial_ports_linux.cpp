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

}  // namespace

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kSysTtyFolder, error)) {
    if (std::filesystem::exists(entry.path() / "device", error))
      names.push_back("/dev/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (std::string& name : SplitCommaList(app::ConfigValue(kSerialPortsKey, "")))
    names.push_back(std::move(name));
  return names;
}

bool SerialPortExists(const std::string& name) {
  const auto names = SystemSerialPorts();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace korvalen::rawout
