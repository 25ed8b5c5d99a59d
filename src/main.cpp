#include <string>
#include <vector>

#include "app/program.h"
#include "printer/printer_instance.h"
#include "platform/user_interface.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The process-wide printer exists before the main window and goes at the end of the run; making it
  // contacts no spooler.
  korvalen::printer::ProcessPrinter printer;
  korvalen::platform::UserInterface ui;
  return korvalen::app::RunProgram(arguments, ui);
}
