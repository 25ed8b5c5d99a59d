#pragma once

#include <filesystem>

#include "jobs/job_file.h"
#include "jobs/print_target.h"
#include "render/pdf/pdf_engine.h"

namespace korvalen::render {

// Documents with more pages are refused before anything is printed: every page of a printed document is
// held until the document ends, so the bound keeps the largest one within a few hundred MB.
inline constexpr int kMaxPdfPages = 10000;

// The document path of ".wpdf" job files: a PDF with an options trailer, drawn page by page on the selected
// printer. Reports its own printing failures; a trailer or page list that cannot be read, and a printer that
// cannot be set up, are thrown to the caller.
void PrintPdfFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies, PdfEngine& engine);

}  // namespace korvalen::render
