#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/user_interface.h"
#include "rawout/listed_devices.h"
#include "rawout/serial_settings.h"

namespace korvalen::rawout {

// How long a busy serial port is waited for.
inline constexpr std::chrono::seconds kSerialOpenLimit{300};

// Sends raw content to a serial port, once per copy, with the line settings given. Returns false, after an
// error box, when the port is unknown, stays busy, or refuses the settings or the data.
bool PrintToSerialPort(platform::UserInterface& ui, const std::string& port_name,
                       const SerialSettings& settings, std::string_view content, const ListedDevices& listed,
                       std::chrono::milliseconds open_limit = kSerialOpenLimit);

}  // namespace korvalen::rawout
