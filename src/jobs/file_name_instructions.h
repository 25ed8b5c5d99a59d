#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvalen::jobs {

// The instructions that the server writes into the name of a job file.
struct CopyInstruction {
  int copies = 1;
  std::string name;  // the name without the "PFC=<digits>" text
};

// Reads the first "PFC=<digits>". Throws EConvertError when no digit follows it and
// rawout::ETooManyCopies for more copies than rawout::kMaxCopies.
CopyInstruction ReadCopyInstruction(std::string_view name);

// Every "\" and "/" of a name becomes "_", so that a name can never reach outside its folder.
std::string CleanFileName(std::string_view name);

// The printer named by "_PRINT_TO_<name>" up to the extension of `path`, with "BACKSLASHCHAR" (any letter
// case) turned into "\", unless it is exactly "Default"; nullopt when the name has no such instruction.
std::optional<std::string> PrintToPrinterName(std::string_view name, const std::filesystem::path& path);

// Whether the file is to be kept after printing: "DEL=F" in its path, any letter case.
bool KeepFileAfterPrinting(const std::filesystem::path& path);

// The extension of the file name (from its last "."; none for a name whose only "." is its first character),
// in lower-case ASCII, with the ".".
std::string LowerCaseExtension(const std::filesystem::path& path);

}  // namespace korvalen::jobs
