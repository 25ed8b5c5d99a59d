#pragma once

#include <cups/cups.h>

#include <string>

namespace korvalen::printer {

// The current state of a queue as cupsd reports it now.
struct CupsPrinterStatus {
  enum class Outcome { kFound, kMissing, kFailed };
  Outcome outcome = Outcome::kFailed;
  std::string error;  // the spooler's text when the query failed or the queue is missing
  int state = 0;      // IPP printer-state: 3 idle, 4 processing, 5 stopped
  std::string message;
  std::string reasons;  // printer-state-reasons, comma separated
  bool accepting = false;
};

inline constexpr int kIppStateIdle = 3;
inline constexpr int kIppStateProcessing = 4;
inline constexpr int kIppStateStopped = 5;

// Asks cupsd for the queue's state. Unlike a destination lookup, this tells a queue that does not exist
// apart from a scheduler that cannot be reached. `dest` may be null; the queue is then found by `name`.
CupsPrinterStatus QueryPrinterStatus(const cups_dest_t* dest, const std::string& name);

}  // namespace korvalen::printer
