#pragma once

#include "cairo/cairo_document.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// Writes the document whole, as it stands now, through the caller's writer. Streams keep their stored
// data; only streams without any filter are compressed. Objects go into object streams only when the
// document asks for it (CairoDocument::PacksObjects). Throws EngineFailure(FPDF_ERR_FILE) when the writer
// refuses a block.
void SaveCopy(CairoDocument& document, FPDF_FILEWRITE& writer, bool remove_security);

}  // namespace korvalen::engine
