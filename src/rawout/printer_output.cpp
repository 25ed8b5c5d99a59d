/*
 * Prints raw content through the printer object, wrapping each copy in its own BeginDoc and
 * EndDoc, with raw mode set before the document begins.
 */
#include "rawout/printer_output.h"

#include "rawout/copy_prefix.h"

namespace korvalen::rawout {

void PrintRawToPrinter(printer::TPrinter& printer, std::string_view content) {
  const CopyPrefix prefix = ReadCopyPrefix(content);
  const std::string_view data = DeviceData(content, prefix);
  for (int copy = 0; copy < prefix.copies; ++copy) {
    printer.SetRawMode(true);
    printer.BeginDoc();
    size_t written = 0;
    printer.Write(data.data(), data.size(), written);
    printer.EndDoc();
  }
}

}  // namespace korvalen::rawout
