#pragma once

#include <string>
#include <string_view>

#include "platform/user_interface.h"

namespace korvalen::rawout {

// Sends raw content to a device path (a printer device or a FIFO), once per copy. Only an existing character
// device or FIFO is written: a web page must never be able to overwrite a file. Returns false, after an error
// box, when the path cannot be opened as such.
bool PrintToPort(platform::UserInterface& ui, const std::string& path, std::string_view content);

}  // namespace korvalen::rawout
