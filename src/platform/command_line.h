#pragma once

#include <string>
#include <vector>

namespace korvalen::platform {

// The arguments the program was started with, its own name left out, in UTF-8. Linux hands them over in
// `argv` as they are; Windows reads its own UTF-16 command line and ignores `argc` and `argv`.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace korvalen::platform
