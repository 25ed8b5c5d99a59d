#pragma once

#include <filesystem>
#include <string_view>

#include "jobs/print_session.h"

namespace korvalen::render {

// Prints one text job file (a header line, then one paragraph per line) `copies` times on the selected
// printer. Failures are shown to the user, the main window is closed, and the routine returns normally.
void PrintTextFile(jobs::PrintSession& session, const std::filesystem::path& path, int copies);

// Whether a file extension (with its dot, letter case as it is) names a text job file.
bool IsTextJobFile(std::string_view extension);

}  // namespace korvalen::render
