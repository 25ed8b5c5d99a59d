#pragma once

#include <memory>
#include <vector>

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// Documents above this size are refused rather than held in memory.
inline constexpr unsigned long kMaxDocumentBytes = 1UL << 30;

using DocumentBytes = std::vector<unsigned char>;

// Reads the whole document through the caller's block reader. Throws EngineFailure: FPDF_ERR_FORMAT for an
// empty document, FPDF_ERR_FILE when the reader fails or the document is too large.
std::unique_ptr<DocumentBytes> ReadDocumentBytes(const FPDF_FILEACCESS& access);

}  // namespace korvalen::engine
