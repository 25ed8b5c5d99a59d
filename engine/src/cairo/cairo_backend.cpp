#include <memory>

#include "cairo/cairo_document.h"
#include "common/engine_backend.h"

namespace korvalen::engine {

// Poppler keeps no library-wide state that needs setting up or tearing down.
void StartEngine() {}

void StopEngine() {}

std::unique_ptr<EngineDocument> OpenDocument(const FPDF_FILEACCESS& access, const char* password) {
  return CairoDocument::Load(access, password);
}

}  // namespace korvalen::engine
