#include <string>
#include <vector>

#include "app/program.h"
#include "platform/user_interface.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  korvalen::platform::UserInterface ui;
  return korvalen::app::RunProgram(arguments, ui);
}
