/*
 * Copies the arguments after the program's name; an empty argv gives none.
 */
#include "platform/command_line.h"

namespace korvalen::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace korvalen::platform
