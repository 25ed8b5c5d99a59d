/*
 * Keeps one error code for each thread, FPDF_ERR_SUCCESS until SetLastError replaces it; reading
 * leaves it unchanged.
 */
#include "common/last_error.h"

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

thread_local unsigned long last_error = FPDF_ERR_SUCCESS;

}  // namespace

void SetLastError(unsigned long code) {
  last_error = code;
}

unsigned long LastError() {
  return last_error;
}

}  // namespace korvalen::engine
