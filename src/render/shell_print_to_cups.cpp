#include <cups/cups.h>

#include "render/shell_print_to.h"

namespace korvalen::render {

void ShellPrintTo(const std::filesystem::path& path, const std::string& printer_name, int copies) {
  const std::string title = path.filename().string();
  // The file goes to the spooler as it is (no shell, no program of the web page's choosing); the document
  // format is left for the spooler to detect, so its filters play the part of the file-type association.
  for (int copy = 0; copy < copies; ++copy)
    cupsPrintFile2(CUPS_HTTP_DEFAULT, printer_name.c_str(), path.c_str(), title.c_str(), 0, nullptr);
}

}  // namespace korvalen::render
