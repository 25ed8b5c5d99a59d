// The printing module "korvalen-printing.so": the printing commands over the whole printing stack, made for
// one run by the program when a command needs them. Only the entry point is exported.
#include "commands/printing_module.h"

#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>

#include "commands/listed_devices_setting.h"
#include "commands/print_job_command.h"
#include "commands/printer_reports.h"
#include "jobs/client_print_job.h"
#include "jobs/document_paths.h"
#include "jobs/print_session.h"
#include "printer/printer_instance.h"
#include "printer/settings_undo.h"
#include "render/document_paths_table.h"
#include "settings/build_identity.h"

namespace korvalen::printing {
namespace {

class Module final : public commands::PrintingModule {
 public:
  Module(platform::UserInterface& ui, commands::CloseRun close)
      : ui_(ui),
        session_(ui, printer::Printer(), [close] { close.call(close.context); }),
        document_paths_(render::BuiltInDocumentPaths()) {
    session_.listed_devices = commands::ListedDevicesSetting();
  }

  void ProcessPrintJob(const std::string& url) override {
    commands::ProcessPrintJob(ui_, url, session_.download,
                              [this](std::string_view data, const net::JobSlice& job) {
                                jobs::ProcessClientPrintJob(session_, document_paths_, data, job.start,
                                                            job.content_length, job.record_length);
                              });
  }
  void SendInstalledPrinters(const std::string& url) override {
    commands::SendInstalledPrinters(ui_, printer::Printer(), url);
  }
  void SendInstalledPrintersInfo(const std::string& url) override {
    commands::SendInstalledPrintersInfo(ui_, printer::Printer(), url);
  }
  bool UndoSettingChange(const std::string& undo) override { return printer::UndoSettingChange(undo); }

 private:
  // The process-wide printer object lives as long as the module object; made first, it goes last.
  printer::ProcessPrinter printer_;
  platform::UserInterface& ui_;
  // What the jobs of this run share: the printer's selection, the download's job state, the custom paper
  // size.
  jobs::PrintSession session_;
  jobs::DocumentPaths document_paths_;
};

}  // namespace
}  // namespace korvalen::printing

extern "C" __attribute__((visibility("default"))) korvalen::commands::PrintingModule*
korvalen_printing_module(unsigned version, const char* build, korvalen::platform::UserInterface* ui,
                         korvalen::commands::CloseRun close) {
  if (version != korvalen::commands::kPrintingModuleVersion || build == nullptr || ui == nullptr ||
      std::strcmp(build, korvalen::settings::kBuildIdentity) != 0)
    return nullptr;
  try {
    return new korvalen::printing::Module(*ui, close);
  } catch (const std::exception&) {
    return nullptr;
  }
}

static_assert(std::is_same_v<decltype(&korvalen_printing_module), korvalen::commands::PrintingModuleEntry>,
              "the entry point has the type the program calls it with");
