#pragma once

#include <string>

#include "rawout/serial_settings.h"

namespace korvalen::rawout {

// Puts an open serial device into raw mode with these line settings. Throws std::runtime_error with the
// system's text when the device refuses them.
void ConfigureSerialLine(int fd, const SerialSettings& settings, const std::string& port_name);

// The line speed of an open serial device in bits per second, as the driver holds it.
int SerialLineSpeed(int fd);

}  // namespace korvalen::rawout
