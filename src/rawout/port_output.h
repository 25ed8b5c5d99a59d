#pragma once

#include <string>
#include <string_view>

#include "platform/user_interface.h"
#include "rawout/listed_devices.h"

namespace korvalen::rawout {

// Sends raw content to a device path, once per copy. Only a named FIFO or a printer device (IsPrinterDevice)
// is written: a web page must never be able to overwrite a file, type into a terminal or feed another
// program's input. Returns false, after
// an error box, when the path cannot be opened as such or a write fails.
bool PrintToPort(platform::UserInterface& ui, const std::string& path, std::string_view content,
                 const ListedDevices& listed = {});

}  // namespace korvalen::rawout
