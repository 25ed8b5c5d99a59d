#pragma once

#include <filesystem>

#include "jobs/job_file.h"
#include "jobs/print_target.h"
#include "render/image/free_image_library.h"

namespace korvalen::render {

// The document path of ".wtif" job files: a multi-page image with an options trailer, drawn page by page on
// the selected printer, one decoded page at a time. Reports its own printing failures; a trailer or page
// list that cannot be read, and a printer that cannot be set up, are thrown to the caller.
void PrintTiffFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies,
                   FreeImageLibrary& library);

// The most pages a file may have; more are refused before anything prints.
inline constexpr int kMaxImagePages = 5000;

}  // namespace korvalen::render
