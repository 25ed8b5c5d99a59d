#pragma once

#include <cstddef>
#include <string>

#include "platform/user_interface.h"
#include "rawout/device_channel.h"

namespace korvalen::rawout {

// What raw output tells the user's progress view while the printer at `printer` ("10.1.2.3:9100", "COM1")
// keeps it waiting, with the share of the `total` bytes written. Throws platform::ECancelled once the user
// asked to stop; the channel that waits is then closed by its owner.
WaitReport PrinterWaitReport(platform::UserInterface& ui, std::string printer, std::size_t total);

}  // namespace korvalen::rawout
