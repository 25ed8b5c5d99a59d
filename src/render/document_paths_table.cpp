#include "render/document_paths_table.h"

#include <algorithm>
#include <memory>

#include "render/print_image_file.h"
#include "render/print_office_document.h"
#include "render/print_pdf_file.h"
#include "render/print_tiff_file.h"
#include "render/shell_print_to.h"
#include "render/text_print.h"

namespace korvalen::render {
namespace {

// One office suite for all office files of a run, started by the first of them and ended with the paths.
class RunOffice {
 public:
  OfficeTools Tools(jobs::PrintSession& session) {
    if (!process_) {
      OfficeSetup setup = ProgramOfficeSetup();
      setup.work_folder = session.WorkingFolder().Path();
      process_ = std::make_unique<OfficeProcess>(std::move(setup));
    }
    return {*process_, ProcessPdfEngine()};
  }

 private:
  std::unique_ptr<OfficeProcess> process_;
};

const security::RsaKeyPair* PasswordKey(const jobs::PrintSession& session) {
  return session.download.EncryptPasswords && session.download.ClientKey ? &*session.download.ClientKey
                                                                         : nullptr;
}

}  // namespace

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
  const auto office = std::make_shared<RunOffice>();
  paths.word = [office](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    PrintWordDocument(session, office->Tools(session), path, copies, session.printer.PrinterName(),
                      PasswordKey(session));
  };
  paths.excel = [office](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    PrintExcelWorkbook(session, office->Tools(session), path, copies, session.printer.PrinterName(),
                       PasswordKey(session));
  };
  paths.print_to = [](jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
    // Copies chosen in the print dialog apply to a file that asked for one copy.
    if (session.PrintDialogUsed && copies == 1) copies = std::max(1, session.printer.Copies());
    ShellPrintTo(path, session.printer.PrinterName(), copies);
  };
  paths.print_to_keeps_file = kPrintToReadsFileLater;
  return paths;
}

}  // namespace korvalen::render
