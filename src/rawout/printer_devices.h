#pragma once

#include <sys/stat.h>

namespace korvalen::rawout {

// Whether an opened character device may receive raw print data: a parallel or USB printer device, one of
// the system's serial ports, or a device the user listed in the setting "PortPaths" (comma separated).
// Terminals, consoles and every other device are refused: a web page must not be able to type into another
// program. Throws what reading the settings file throws.
bool IsPrinterDevice(const struct stat& device);

}  // namespace korvalen::rawout
