#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/user_interface.h"

namespace korvalen::platform {

// The system's message boxes, an error report window of our own and the system print dialog. The program
// has no main window, so every box is owned by no window and comes up in front of the others.
std::unique_ptr<UiBackend> MakeWin32Backend();

// The progress window: shown without taking the focus, with a Cancel button.
std::unique_ptr<ProgressView> MakeWin32ProgressView();

// A message text for a Windows control: UTF-16 with CR LF line breaks, which is all a multi-line EDIT
// control breaks lines at. The program's texts break lines with CR, CR LF or LF.
std::wstring ToWindowsText(std::string_view text);

}  // namespace korvalen::platform
