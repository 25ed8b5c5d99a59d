#pragma once

#include <filesystem>
#include <string>

namespace korvalen::render {

// Prints a file of a type that no document path of the program handles by giving it to the spooler for the
// named printer, which picks the filters for the file's type: one job per copy, started and not waited for.
// Like the desktop's "print to" of a file, it reports nothing: a type no filter handles prints nothing.
void ShellPrintTo(const std::filesystem::path& path, const std::string& printer_name, int copies);

}  // namespace korvalen::render
