#pragma once

#include <memory>

#include "platform/user_interface.h"

namespace korvalen::platform {

// The boxes of the desktop the program runs on: the GTK module on Linux, the system's own dialogs on
// Windows. nullptr when there is no desktop to show them on, and then the console serves.
std::unique_ptr<UiBackend> DesktopBackend();

}  // namespace korvalen::platform
