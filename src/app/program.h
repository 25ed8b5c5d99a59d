#pragma once

#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace korvalen::app {

// Runs the program's commands for these arguments: start-up, the dispatch, and the end of the run.
// Returns the exit status: 0 when no error box or report was shown, 1 otherwise.
int RunProgram(const std::vector<std::string>& arguments, platform::UserInterface& ui);

}  // namespace korvalen::app
