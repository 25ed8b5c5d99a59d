#include "printer/spooler_jobs.h"

namespace korvalen::printer {

// The Windows backend journals no spooler jobs yet: an entry of this kind comes only from a Linux run.
bool CancelWaitingJob(const std::string&, int, int, const std::string&) {
  return true;
}

}  // namespace korvalen::printer
