#pragma once

#include <memory>

#include "platform/user_interface.h"

namespace korvalen::platform {

// The GTK module from the program's folder, when a display is set and the module loads and opens it;
// nullptr otherwise.
std::unique_ptr<UiBackend> LoadGtkBackend();

}  // namespace korvalen::platform
