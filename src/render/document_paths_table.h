#pragma once

#include "jobs/document_paths.h"

namespace korvalen::render {

// The document paths of this build, by kind of job file.
jobs::DocumentPaths BuiltInDocumentPaths();

}  // namespace korvalen::render
