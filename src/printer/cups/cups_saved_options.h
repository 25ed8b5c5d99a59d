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

// Whether the user's own file stores any of these options for the destination.
bool UserSavedAnyOf(const std::string& queue, const std::vector<std::string>& names);

// Whether the user's own file names a default destination.
bool UserChoseDefaultDestination();

// Makes the destination the user's own default printer. False when it is unknown or cannot be stored.
bool SetUserDefaultDestination(const std::string& queue);

// Takes the user's own default destination out of the file, so that the scheduler's default applies.
bool ForgetUserDefaultDestination();

}  // namespace korvalen::printer
