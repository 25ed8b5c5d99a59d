#pragma once

#include "common/engine_failure.h"
#include "common/last_error.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// Runs an entry point's body and turns the engine's exceptions into the thread's last error, since nothing
// may unwind into a caller that only knows the C interface.
template <typename Result, typename Body>
Result Guarded(Result on_failure, Body body) noexcept {
  try {
    return body();
  } catch (const EngineFailure& failure) {
    SetLastError(failure.code);
  } catch (...) {
    SetLastError(FPDF_ERR_UNKNOWN);
  }
  return on_failure;
}

}  // namespace korvalen::engine
