/*
 * Joins the ports found by SerialDevicePorts with those the user listed, and looks names up in
 * both.
 */
#include "rawout/serial_ports.h"

#include <algorithm>

namespace korvalen::rawout {
namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> SystemSerialPorts(const ListedDevices& listed) {
  std::vector<std::string> names = SerialDevicePorts();
  // SerialPorts returns a fresh vector, so its strings can be moved out; a port in both lists
  // appears twice.
  for (std::string& name : listed.SerialPorts()) names.push_back(std::move(name));
  return names;
}

bool SerialPortExists(const std::string& name, const ListedDevices& listed) {
  return Contains(SerialDevicePorts(), name) || Contains(listed.SerialPorts(), name);
}

}  // namespace korvalen::rawout
