#pragma once

#include <filesystem>

namespace korvalen::platform {

// Marks a downloaded file as coming from the internet, as browsers mark their downloads (the
// "Zone.Identifier" stream with the internet zone), before it is handed to another program: that program
// then treats it as a file from the internet, with its macros off and in its protected view. Throws
// std::runtime_error, carrying the system's reason, when the mark cannot be written; the file must then not
// be handed on.
void MarkAsFromInternet(const std::filesystem::path& file);

}  // namespace korvalen::platform
