// The document paths of the Windows build: text is laid out on the printer's canvas; the engines of the
// other kinds are not built for it yet, so those files are reported as not printable in this version, and
// nothing pretends to have printed.
#include "render/document_paths_table.h"
#include "render/text/text_print.h"

namespace korvalen::render {

jobs::DocumentPaths BuiltInDocumentPaths() {
  jobs::DocumentPaths paths = jobs::UnavailableDocumentPaths();
  paths.text = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTextFile(target, file, copies);
  };
  return paths;
}

}  // namespace korvalen::render
