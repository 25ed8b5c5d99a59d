#pragma once

#include <exception>
#include <string_view>

#include "jobs/print_target.h"

namespace korvalen::render {

// The error box of a document path ("Error: " + class + "\r\n" + message, after `prefix`), then the run
// is to end once the current command has returned.
void ReportPrintingError(const jobs::PrintTarget& target, std::string_view prefix,
                         const std::exception& error);

}  // namespace korvalen::render
