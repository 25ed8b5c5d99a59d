#pragma once

#include <string>
#include <vector>

#include "rawout/listed_devices.h"

namespace korvalen::rawout {

// The serial ports of this computer: every tty with a device behind it in /sys/class/tty, as /dev/<name>,
// followed by the serial ports the user listed.
std::vector<std::string> SystemSerialPorts(const ListedDevices& listed);

// Whether the name is one of SystemSerialPorts(); names compare exactly. The listed ports are asked for only
// for a name that is no device port.
bool SerialPortExists(const std::string& name, const ListedDevices& listed);

}  // namespace korvalen::rawout
