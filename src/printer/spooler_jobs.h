#pragma once

#include <string>

namespace korvalen::printer {

// Cancels the job `job_id` of `printer_name` on the spooler at `server` and `port` (where the run that
// created it printed, whatever this run's spooler is) when it is this user's and still waits for its
// document. True when it was cancelled or there is nothing to cancel (a job that is gone, ended, another's,
// or that has its document and prints); false when the spooler could not be reached, so that a later start
// tries again.
bool CancelWaitingJob(const std::string& server, int port, int job_id, const std::string& printer_name);

}  // namespace korvalen::printer
