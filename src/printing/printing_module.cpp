// The printing module "korvalen-printing": the print job over the whole printing stack, made for one run
// by the program when a job comes. Only the entry point is exported.
#include <type_traits>

#include "commands/listed_devices_setting.h"
#include "commands/print_job_command.h"
#include "jobs/client_print_job.h"
#include "jobs/document_paths.h"
#include "jobs/print_session.h"
#include "module_entry.h"
#include "printer/printer_instance.h"
#include "render/document_paths_table.h"
#include "render/image/free_image_library.h"
#include "render/pdf/pdf_engine.h"

namespace korvalen::printing {
namespace {

class Module final : public commands::PrintingModule {
 public:
  Module(platform::UserInterface& ui, commands::CloseRun close)
      : ui_(ui),
        run_(ui, printer::Printer(), commands::ListedDevicesSetting(),
             [close] { close.call(close.context); }),
        document_paths_(
            render::BuiltInDocumentPaths(render::ProcessPdfEngine(), render::ProcessFreeImage())) {}

  void ProcessPrintJob(const std::string& url) override {
    commands::ProcessPrintJob(ui_, url, carried_.download,
                              [this](std::string_view data, const net::JobSlice& job) {
                                jobs::ProcessClientPrintJob(run_, carried_, document_paths_, data, job.start,
                                                            job.content_length, job.record_length);
                              });
  }

 private:
  // The process-wide printer object, with graphic documents, lives as long as the module object; made
  // first, it goes last.
  printer::ProcessPrinter printer_;
  platform::UserInterface& ui_;
  // What the jobs of this run share, and what each leaves for the next ones.
  jobs::RunContext run_;
  jobs::JobCarryOver carried_;
  jobs::DocumentPaths document_paths_;
};

}  // namespace
}  // namespace korvalen::printing

extern "C" KORVALEN_MODULE_EXPORT korvalen::commands::PrintingModule* korvalen_printing_module(
    unsigned version, const char* build, korvalen::platform::UserInterface* ui,
    korvalen::commands::CloseRun close) {
  return korvalen::printing::MakeModuleObject<korvalen::printing::Module>(version, build, ui, close);
}

static_assert(std::is_same_v<decltype(&korvalen_printing_module),
                             korvalen::commands::ModuleEntry<korvalen::commands::PrintingModule>>,
              "the entry point has the type the program calls it with");
