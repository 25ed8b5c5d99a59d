#include "render/document_paths_table.h"

#include <algorithm>

#include "render/print_image_file.h"
#include "render/print_pdf_file.h"
#include "render/print_tiff_file.h"
#include "render/shell_print_to.h"
#include "render/text_print.h"

namespace korvalen::render {

jobs::DocumentPaths BuiltInDocumentPaths() {
  jobs::DocumentPaths paths = jobs::UnavailableDocumentPaths();
  paths.text = [](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    PrintTextFile(session, path, copies);
  };
  paths.pdf = [](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    PrintPdfFile(session, path, copies);
  };
  paths.tiff = [](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    PrintTiffFile(session, path, copies);
  };
  paths.is_image = [](const std::filesystem::path& path) { return IsImageFile(path); };
  paths.image = [](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    PrintImageFile(session, path, copies);
  };
  paths.print_to = [](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    // Copies chosen in the print dialog apply to a file that asked for one copy.
    if (session.PrintDialogUsed && copies == 1) copies = std::max(1, session.printer.Copies());
    ShellPrintTo(path, session.printer.PrinterName(), copies);
  };
  return paths;
}

}  // namespace korvalen::render
