#pragma once

#include <string_view>

#include "jobs/document_paths.h"
#include "jobs/print_session.h"

namespace korvalen::jobs {

// Prints one job of a download: reads its printer record (the bytes after the content), makes the target
// ready and sends the content there. Reports the failures it detects itself and closes the main window;
// errors it does not handle (a number field that is not a number, printer errors while selecting) are let
// through and end the processing of the response.
void ProcessClientPrintJob(PrintSession& session, const DocumentPaths& paths, std::string_view data,
                           size_t start, size_t content_length, size_t record_length);

// The content's form: a single file, a file package, or raw printer data for the selected printer.
void PrintContent(PrintSession& session, const DocumentPaths& paths, std::string_view content);

}  // namespace korvalen::jobs
