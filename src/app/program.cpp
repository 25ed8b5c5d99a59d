#include "app/program.h"

#include <optional>

#include "app/main_form.h"
#include "commands/printing_module_loader.h"
#include "platform/progress.h"
#include "platform/run_folder.h"

namespace korvalen::app {
namespace {

// A run that was killed left its job files and perhaps a printer setting changed; every start puts that
// right before it does anything else. Only a recorded change of a printer setting loads the printer reports
// module, which puts it right.
void TidyAfterKilledRuns(platform::UserInterface& ui) {
  try {
    std::optional<commands::LoadedPrinterReports> reports;
    platform::SweepEndedRuns([&](const std::string& undo) {
      if (!reports) reports.emplace(ui, [] {});
      return reports->get().UndoSettingChange(undo);
    });
  } catch (const std::exception&) {
    // A temporary folder that is not ours is reported by the first job that needs it; the command itself
    // must not fail for it.
  }
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, platform::UserInterface& ui) {
  TidyAfterKilledRuns(ui);
  try {
    TfrmMain main_form(ui);
    main_form.FormShow(arguments);
  } catch (const platform::ECancelled&) {
    return platform::kCancelledExitStatus;
  } catch (const std::exception& error) {
    // Each command reports its own failures; this is the last line for anything that escaped them.
    ui.ShowErrorBox(error.what());
  }
  return ui.ErrorShown() ? 1 : 0;
}

}  // namespace korvalen::app
