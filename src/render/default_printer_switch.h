#pragma once

#include <string>

#include "printer/printer.h"

namespace korvalen::render {

// Makes the job's printer the user's default printer while the office suite prints, and puts the old default
// back on every way out. The printer object is left with the default printer selected.
class DefaultPrinterSwitch {
 public:
  // Throws what selecting the default printer throws (no printer installed).
  DefaultPrinterSwitch(printer::TPrinter& printer, const std::string& requested);
  ~DefaultPrinterSwitch();
  DefaultPrinterSwitch(const DefaultPrinterSwitch&) = delete;
  DefaultPrinterSwitch& operator=(const DefaultPrinterSwitch&) = delete;

  bool Switched() const { return switched_; }

 private:
  std::string old_default_;
  bool switched_ = false;
};

}  // namespace korvalen::render
