// The printer reports module "korvalen-reports": the printer reports and the repair of a killed run's
// printer settings, on the platform's printer backend without graphic documents (no drawing libraries or
// engines). Only the entry point is exported.
#include <memory>
#include <type_traits>

#include "commands/printer_reports.h"
#include "module_entry.h"
#include "printer/printer_instance.h"
#include "printer/settings_undo.h"

namespace korvalen::printing {
namespace {

class ReportsModule final : public commands::PrinterReports {
 public:
  ReportsModule(platform::UserInterface& ui, commands::CloseRun) : ui_(ui) {}

  void SendInstalledPrinters(const std::string& url) override {
    commands::SendInstalledPrinters(ui_, printer::Printer(), url);
  }
  void SendInstalledPrintersInfo(const std::string& url) override {
    commands::SendInstalledPrintersInfo(ui_, printer::Printer(), url);
  }
  bool UndoSettingChange(const std::string& undo) override { return printer::UndoSettingChange(undo); }

 private:
  printer::ProcessPrinter printer_{printer::MakeSpoolerPrinter()};
  platform::UserInterface& ui_;
};

}  // namespace
}  // namespace korvalen::printing

extern "C" KORVALEN_MODULE_EXPORT korvalen::commands::PrinterReports* korvalen_reports_module(
    unsigned version, const char* build, korvalen::platform::UserInterface* ui,
    korvalen::commands::CloseRun close) {
  return korvalen::printing::MakeModuleObject<korvalen::printing::ReportsModule>(version, build, ui, close);
}

static_assert(std::is_same_v<decltype(&korvalen_reports_module),
                             korvalen::commands::ModuleEntry<korvalen::commands::PrinterReports>>,
              "the entry point has the type the program calls it with");
