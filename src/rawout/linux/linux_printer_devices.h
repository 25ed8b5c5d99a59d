#pragma once

#include <sys/stat.h>

#include "rawout/listed_devices.h"

namespace korvalen::rawout {

// Whether an opened character device may receive raw print data: a parallel or USB printer device, one of
// the system's serial ports, or a device the user listed. Terminals, consoles and every other device are
// refused: a web page must not be able to type into another program. Throws what the lists throw.
bool IsPrinterDevice(const struct stat& device, const ListedDevices& listed);

}  // namespace korvalen::rawout
