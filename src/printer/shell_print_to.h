#pragma once

#include <filesystem>
#include <string>

namespace korvalen::printer {

// Prints a file of a type that no document path of the program handles, the system's way, started and not
// waited for: on Windows the program associated with the type runs its "printto" verb once per copy; on
// Linux the spooler takes the file as one job with the copies as its option, and its filters for the type
// play the part of that program. Like the desktop's "print to" of a file, it reports nothing: a type that
// nothing handles prints nothing. The job's document paths refuse programs before they get here; on Windows
// the file is marked as from the internet first, and a file that cannot be marked throws std::runtime_error
// and is not handed on.
void ShellPrintTo(const std::filesystem::path& path, const std::string& printer_name, int copies);

// Whether the outside program may still read the file after ShellPrintTo returned.
extern const bool kPrintToReadsFileLater;

}  // namespace korvalen::printer
