#pragma once

#include <filesystem>
#include <string>

namespace korvalen::printer {

// Prints a file of a type that no document path of the program handles by giving it to the spooler for the
// named printer, which picks the filters for the file's type: one job with the copies as its option, started
// and not waited for. Like the desktop's "print to" of a file, it reports nothing: a type no filter handles
// prints nothing.
void ShellPrintTo(const std::filesystem::path& path, const std::string& printer_name, int copies);

// Whether the outside program may still read the file after ShellPrintTo returned.
extern const bool kPrintToReadsFileLater;

}  // namespace korvalen::printer
