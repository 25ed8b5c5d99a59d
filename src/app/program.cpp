#include "app/program.h"

#include "app/main_form.h"
#include "platform/run_folder.h"
#include "printer/settings_undo.h"

namespace korvalen::app {
namespace {

// A run that was killed left its job files and perhaps a printer setting changed; every start puts that
// right before it does anything else.
void TidyAfterKilledRuns() {
  try {
    platform::SweepEndedRuns(printer::UndoSettingChange);
  } catch (const std::exception&) {
    // A temporary folder that is not ours is reported by the first job that needs it; the command itself
    // must not fail for it.
  }
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, platform::UserInterface& ui) {
  TidyAfterKilledRuns();
  try {
    TfrmMain main_form(ui);
    main_form.FormShow(arguments);
  } catch (const std::exception& error) {
    // Each command reports its own failures; this is the last line for anything that escaped them.
    ui.ShowErrorBox(error.what());
  }
  return ui.ErrorShown() ? 1 : 0;
}

}  // namespace korvalen::app
