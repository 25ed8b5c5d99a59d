#pragma once

#include <filesystem>

#include "jobs/job_file.h"
#include "jobs/print_target.h"
#include "render/image/free_image_library.h"

namespace korvalen::render {

// Whether the image library recognises the file's format, by its content and else by its name, and has an
// enabled reader for it.
bool IsImageFile(const std::filesystem::path& path, FreeImageLibrary& library);

// The document path of image files: one image on one page, into the rectangle the file name's placement
// keys give, or fitted to the printable area at its top-left corner. Every failure is thrown to the caller,
// after a started printer job was ended.
void PrintImageFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies,
                    FreeImageLibrary& library);

}  // namespace korvalen::render
