#pragma once

#include <string>
#include <vector>

namespace korvalen::rawout {

// The serial ports of this computer: every tty with a device behind it in /sys/class/tty, as /dev/<name>,
// followed by the names listed in the setting "SerialPorts" (comma separated; virtual ports such as pty
// pairs).
std::vector<std::string> SystemSerialPorts();

// Whether the name is one of SystemSerialPorts(); names compare exactly.
bool SerialPortExists(const std::string& name);

}  // namespace korvalen::rawout
