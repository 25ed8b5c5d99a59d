/*
 * Shows the duplex question; any answer but OK counts as a stop.
 */
#include "render/duplex_prompt.h"

namespace korvalen::render {

bool AskForSecondHalf(platform::UserInterface& ui, std::string_view message) {
  return ui.Ask(kDuplexPromptTitle, message, platform::Answer::kOk) == platform::Answer::kOk;
}

}  // namespace korvalen::render
