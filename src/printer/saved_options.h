#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvalen::printer {

using OptionList = std::vector<std::pair<std::string, std::string>>;

// The user's own saved options of a destination (the lpoptions file in the user's home), which every later
// job and listing of that destination starts from. False when the destination is unknown or the file cannot
// be written.
bool SaveDestOptions(const std::string& queue, const OptionList& set, const std::vector<std::string>& remove);

// Makes the destination the user's own default printer. False when it is unknown or cannot be stored.
bool SetUserDefaultDestination(const std::string& queue);

}  // namespace korvalen::printer
