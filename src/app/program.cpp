#include "app/program.h"

#include "app/main_form.h"

namespace korvalen::app {

int RunProgram(const std::vector<std::string>& arguments, platform::UserInterface& ui) {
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
