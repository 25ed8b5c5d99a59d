#pragma once

#include "rawout/listed_devices.h"

namespace korvalen::commands {

// The devices listed in this user's settings file: "SerialPorts" and "PortPaths", each comma separated.
rawout::ListedDevices ListedDevicesSetting();

}  // namespace korvalen::commands
