#include <cups/cups.h>

#include <string>

#include "printer/shell_print_to.h"

namespace korvalen::printer {

// The spooler has taken a copy of the file when the submission returns.
const bool kPrintToReadsFileLater = false;

void ShellPrintTo(const std::filesystem::path& path, const std::string& printer_name, int copies) {
  const std::string title = path.filename().string();
  const std::string copies_text = std::to_string(copies);
  cups_option_t* options = nullptr;
  const int count = cupsAddOption("copies", copies_text.c_str(), 0, &options);
  // The file goes to the spooler as it is (no shell, no program of the web page's choosing); the document
  // format is left for the spooler to detect, so its filters play the part of the file-type association.
  // The spooler reads the file as data: its filters convert documents and print a script as text, and a
  // type it does not know is refused, or passed byte for byte to a raw queue, as a raw job would be. Nothing
  // in the file runs; programs, scripts and launchers never get here all the same (platform::IsProgramFile).
  cupsPrintFile2(CUPS_HTTP_DEFAULT, printer_name.c_str(), path.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
}

}  // namespace korvalen::printer
