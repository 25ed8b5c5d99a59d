#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/run_folder.h"
#include "printer/printer.h"

namespace korvalen::render {

// Makes the job's printer the user's default printer while the office suite prints, and puts the old default
// back on every way out; a user who had chosen none follows the system's default again. The switch is
// journaled in the run's working folder before it is made, so that a run killed in between is put right by
// the next start. The printer object is left with the default printer selected.
class DefaultPrinterSwitch {
 public:
  // Throws what selecting the default printer throws (no printer installed) and what journaling throws.
  DefaultPrinterSwitch(printer::TPrinter& printer, const std::string& requested,
                       platform::RunFolder& journal);
  ~DefaultPrinterSwitch();
  DefaultPrinterSwitch(const DefaultPrinterSwitch&) = delete;
  DefaultPrinterSwitch& operator=(const DefaultPrinterSwitch&) = delete;

  bool Switched() const { return switched_; }

 private:
  platform::RunFolder& journal_;
  std::optional<std::size_t> entry_;
  std::string old_default_;
  bool own_choice_ = true;
  bool switched_ = false;
};

}  // namespace korvalen::render
