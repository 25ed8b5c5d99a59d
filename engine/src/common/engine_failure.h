#pragma once

namespace korvalen::engine {

// Ends an entry point with one of the FPDF_ERR_ codes as the thread's last error.
struct EngineFailure {
  unsigned long code;
};

}  // namespace korvalen::engine
