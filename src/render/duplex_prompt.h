#pragma once

#include <string_view>

#include "platform/user_interface.h"

namespace korvalen::render {

inline constexpr std::string_view kDuplexPromptTitle = "Duplex";
inline constexpr std::string_view kDefaultDuplexMessage =
    "First half of the print job has been printed.\r\nPlease flip over the printed papers for the second "
    "side "
    "printing and then click [OK].";

// Asks the user to turn the printed half over (OK, the default) or to stop (Cancel). True for OK.
bool AskForSecondHalf(platform::UserInterface& ui, std::string_view message);

}  // namespace korvalen::render
