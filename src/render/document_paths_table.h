#pragma once

#include "jobs/document_paths.h"
#include "render/image/free_image_library.h"
#include "render/pdf/pdf_engine.h"

namespace korvalen::render {

// The document paths of this build, by kind of job file, drawing PDF pages with `engine` and images with
// `images`; both must outlive the paths.
jobs::DocumentPaths BuiltInDocumentPaths(PdfEngine& engine, FreeImageLibrary& images);

}  // namespace korvalen::render
