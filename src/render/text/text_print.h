#pragma once

#include <filesystem>
#include <string_view>

#include "jobs/job_file.h"
#include "jobs/print_target.h"

namespace korvalen::render {

// Prints one text job file (a header line, then one paragraph per line) `copies` times on the selected
// printer. Failures are shown to the user, the run is to end after the current command, and the routine
// returns normally.
void PrintTextFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies);

}  // namespace korvalen::render
