// The document paths of the Windows build: none of the document engines is built for it yet, so every kind
// of job file is reported as not printable in this version, and nothing pretends to have printed.
#include "render/document_paths_table.h"

namespace korvalen::render {

jobs::DocumentPaths BuiltInDocumentPaths() {
  return jobs::UnavailableDocumentPaths();
}

}  // namespace korvalen::render
