// The document paths of the Windows build: text is laid out on the printer's canvas, images and TIFF pages
// are drawn on it through the program's image library, PDF pages through its PDF engine, Word and Excel
// print through automation, and a file of a type no path handles goes to the program the system associates
// with it.
#include "printer/printer.h"
#include "printer/shell_print_to.h"
#include "render/document_paths_table.h"
#include "render/image/print_image_file.h"
#include "render/image/print_tiff_file.h"
#include "render/office/print_office_document.h"
#include "render/office/windows/windows_office_suite.h"
#include "render/pdf/print_pdf_file.h"
#include "render/text/text_print.h"

namespace korvalen::render {

jobs::DocumentPaths BuiltInDocumentPaths(PdfEngine& engine, FreeImageLibrary& images) {
  jobs::DocumentPaths paths = jobs::UnavailableDocumentPaths();
  paths.pdf = [&engine](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintPdfFile(target, file, copies, engine);
  };
  paths.text = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTextFile(target, file, copies);
  };
  paths.tiff = [&images](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTiffFile(target, file, copies, images);
  };
  // One apartment for the office applications of a run, entered by the first of them.
  const auto office = std::make_shared<std::optional<WindowsOfficeSuite>>();
  const auto suite = [office]() -> WindowsOfficeSuite& {
    if (!*office) office->emplace();
    return **office;
  };
  paths.word = [suite](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintWordDocument(target, suite(), file.path, copies, target.printer.PrinterName(), file.password_key);
  };
  paths.excel = [suite](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintExcelWorkbook(target, suite(), file.path, copies, target.printer.PrinterName(), file.password_key);
  };
  paths.is_image = [&images](const std::filesystem::path& path) { return IsImageFile(path, images); };
  paths.image = [&images](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintImageFile(target, file, copies, images);
  };
  paths.print_to = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    printer::ShellPrintTo(file.path, target.printer.PrinterName(), copies);
  };
  paths.print_to_keeps_file = printer::kPrintToReadsFileLater;
  return paths;
}

}  // namespace korvalen::render
