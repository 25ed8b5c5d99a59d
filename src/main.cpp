/*
 * Hands the command line to the program and returns its result as exit code.
 */
#include "app/program.h"
#include "platform/command_line.h"
#include "platform/user_interface.h"

int main(int argc, char** argv) {
  korvalen::platform::UserInterface ui;
  return korvalen::app::RunProgram(korvalen::platform::ProgramArguments(argc, argv), ui);
}
