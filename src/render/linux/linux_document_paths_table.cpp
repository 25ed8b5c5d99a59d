#include <algorithm>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>

#include "jobs/file_name_instructions.h"
#include "platform/progress.h"
#include "printer/shell_print_to.h"
#include "render/document_paths_table.h"
#include "render/image/print_image_file.h"
#include "render/image/print_tiff_file.h"
#include "render/office/libreoffice/libreoffice_suite.h"
#include "render/office/print_office_document.h"
#include "render/pdf/print_pdf_file.h"
#include "render/text/text_print.h"

namespace korvalen::render {
namespace {

// One office suite for all office files of a run, started by the first of them and ended with the paths.
class RunOffice {
 public:
  explicit RunOffice(PdfEngine& engine) : engine_(engine) {}

  // The suite's conversion of `file` is shown as the run's progress, and the user's cancel stops it.
  OfficeTools Tools(const jobs::PrintTarget& target, const jobs::JobFile& file) {
    if (!process_) {
      OfficeSetup setup = ProgramOfficeSetup();
      setup.run_folder = &target.working_folder();
      process_ = std::make_unique<OfficeProcess>(std::move(setup));
    }
    platform::UserInterface& ui = target.ui;
    return {*process_, engine_, [&ui, activity = platform::ConversionActivity(file.Name())] {
              ui.ReportProgress({activity, -1});
            }};
  }

 private:
  PdfEngine& engine_;
  std::unique_ptr<OfficeProcess> process_;
};

// The PDF engine loaded on a thread of its own while the printer is chosen and the file saved, for a job
// whose file will need it; waited for when the paths end. A failure to load is left to the path that uses the
// engine to report.
class EngineLoadingAhead {
 public:
  explicit EngineLoadingAhead(PdfEngine& engine) : engine_(engine) {}
  EngineLoadingAhead(const EngineLoadingAhead&) = delete;
  EngineLoadingAhead& operator=(const EngineLoadingAhead&) = delete;
  ~EngineLoadingAhead() {
    if (loading_.valid()) loading_.wait();
  }

  void Start() {
    if (loading_.valid() || engine_.Loaded()) return;
    loading_ = std::async(std::launch::async, [&engine = engine_] {
      try {
        engine.EnsureLoaded();
      } catch (const std::exception&) {
        // Reported when the document is printed.
      }
    });
  }

 private:
  PdfEngine& engine_;
  std::future<void> loading_;
};

bool NeedsPdfEngine(const std::filesystem::path& name) {
  const std::string extension = jobs::LowerCaseExtension(name);
  return extension == ".wpdf" || extension == ".wdoc" || extension == ".wxls";
}

}  // namespace

jobs::DocumentPaths BuiltInDocumentPaths(PdfEngine& engine, FreeImageLibrary& images) {
  jobs::DocumentPaths paths = jobs::UnavailableDocumentPaths();
  paths.text = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTextFile(target, file, copies);
  };
  paths.pdf = [&engine](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintPdfFile(target, file, copies, engine);
  };
  paths.tiff = [&images](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintTiffFile(target, file, copies, images);
  };
  paths.is_image = [&images](const std::filesystem::path& path) { return IsImageFile(path, images); };
  paths.image = [&images](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    PrintImageFile(target, file, copies, images);
  };
  const auto office = std::make_shared<RunOffice>(engine);
  paths.word = [office](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    LibreOfficeSuite suite(office->Tools(target, file));
    PrintWordDocument(target, suite, file.path, copies, target.printer.PrinterName(), file.password_key);
  };
  paths.excel = [office](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    LibreOfficeSuite suite(office->Tools(target, file));
    PrintExcelWorkbook(target, suite, file.path, copies, target.printer.PrinterName(), file.password_key);
  };
  paths.prepare = [ahead = std::make_shared<EngineLoadingAhead>(engine)](const std::filesystem::path& name) {
    if (NeedsPdfEngine(name)) ahead->Start();
  };
  paths.print_to = [](const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
    printer::ShellPrintTo(file.path, target.printer.PrinterName(), copies);
  };
  paths.print_to_keeps_file = printer::kPrintToReadsFileLater;
  return paths;
}

}  // namespace korvalen::render
