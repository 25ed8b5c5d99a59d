#pragma once

#include <string>
#include <vector>

#include "rawout/listed_devices.h"

namespace korvalen::rawout {

// The serial ports of this computer (SerialDevicePorts), followed by the serial ports the user listed.
std::vector<std::string> SystemSerialPorts(const ListedDevices& listed);

// Whether the name is one of SystemSerialPorts(); names compare exactly. The listed ports are asked for only
// for a name that is no device port.
bool SerialPortExists(const std::string& name, const ListedDevices& listed);

// The serial ports the system knows, in its own names: on Linux every tty with a device behind it in
// /sys/class/tty, as /dev/<name>; on Windows the ports the serial drivers enter under
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM ("COM1").
std::vector<std::string> SerialDevicePorts();

}  // namespace korvalen::rawout
