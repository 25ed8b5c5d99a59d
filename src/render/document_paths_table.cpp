/*
 * Fills the table that sends each kind of job file to the code that prints it. The entries are
 * closures that run only when a file of their kind comes up, so building the table prints nothing
 * and starts no office process. Word and Excel files share one lazily made process through a
 * common holder, while the other kinds keep no state here.
 */
#include "render/document_paths_table.h"

#include <algorithm>
#include <memory>

#include "printer/shell_print_to.h"
#include "render/image/print_image_file.h"
#include "render/image/print_tiff_file.h"
#include "render/office/print_office_document.h"
#include "render/pdf/print_pdf_file.h"
#include "render/text/text_print.h"

namespace korvalen::render {
namespace {

// One office suite for all office files of a run, started by the first of them and ended with the paths.
class RunOffice {
 public:
  // Only the first call's target gives the work folder; later calls get the same process whatever
  // their target. If making the process throws, the pointer stays null and the next office file
  // tries again.
  OfficeTools Tools(const jobs::PrintTarget& target) {
    if (!process_) {
      OfficeSetup setup = ProgramOfficeSetup();
      setup.work_folder = target.working_folder().Path();
      process_ = std::make_unique<OfficeProcess>(std::move(setup));
    }
    return {*process_, ProcessPdfEngine()};
  }

 private:
  std::unique_ptr<OfficeProcess> process_;
};

}  // namespace

jobs::DocumentPaths BuiltInDocumentPaths() {
  jobs::DocumentPaths paths = jobs::UnavailableDocumentPaths();
  paths.text = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTextFile(target, file, copies);
  };
  paths.pdf = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintPdfFile(target, file, copies);
  };
  paths.tiff = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTiffFile(target, file, copies);
  };
  paths.is_image = [](const std::filesystem::path& path) { return IsImageFile(path); };
  paths.image = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintImageFile(target, file, copies);
  };
  // Both office closures own this holder, so a workbook printed after a Word document finds the
  // process already made, and the process lives until the last copy of either closure is gone.
  const auto office = std::make_shared<RunOffice>();
  paths.word = [office](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintWordDocument(target, office->Tools(target), file.path, copies, target.printer.PrinterName(),
                      file.password_key);
  };
  paths.excel = [office](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintExcelWorkbook(target, office->Tools(target), file.path, copies, target.printer.PrinterName(),
                       file.password_key);
  };
  paths.print_to = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    printer::ShellPrintTo(file.path, target.printer.PrinterName(), copies);
  };
  paths.print_to_keeps_file = printer::kPrintToReadsFileLater;
  return paths;
}

}  // namespace korvalen::render
