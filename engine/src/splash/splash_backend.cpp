#include <Error.h>
#include <GlobalParams.h>

#include <memory>

#include "common/engine_backend.h"
#include "common/engine_failure.h"
#include "splash/splash_document.h"

namespace korvalen::engine {
namespace {

// The program has no console to show the reader's complaints about a damaged file on; what matters of them
// reaches it as the load's or the drawing's result.
void IgnoreReaderMessage(ErrorCategory, Goffset, const char*) {}

}  // namespace

void StartEngine() {
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  setErrorCallback(&IgnoreReaderMessage);
}

void StopEngine() {
  globalParams.reset();
}

std::unique_ptr<EngineDocument> OpenDocument(const FPDF_FILEACCESS& access, const char* password) {
  // Poppler's core reads nothing before its parameters are set up (FPDF_InitLibrary).
  if (!globalParams) throw EngineFailure{FPDF_ERR_UNKNOWN};
  return SplashDocument::Load(access, password);
}

}  // namespace korvalen::engine
