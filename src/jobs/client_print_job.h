#pragma once

#include <string_view>

#include "jobs/document_paths.h"
#include "jobs/print_session.h"

namespace korvalen::jobs {

// Prints one job of a download: reads its printer record (the bytes after the content), makes the target
// ready and sends the content there. Reports the failures it detects itself and then ends the run after the
// current command; errors it does not handle (a number field that is not a number, printer errors while
// selecting) are let through and end the processing of the response. What the job leaves for the later
// jobs (a custom paper size, a confirmed print dialog) goes into `carried`.
void ProcessClientPrintJob(RunContext& run, JobCarryOver& carried, const DocumentPaths& paths,
                           std::string_view data, size_t start, size_t content_length, size_t record_length);

// The content's form: a single file, a file package, or raw printer data for the selected printer.
void PrintContent(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                  std::string_view content);

}  // namespace korvalen::jobs
