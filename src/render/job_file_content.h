#pragma once

#include <exception>
#include <filesystem>
#include <string_view>

#include "jobs/print_session.h"
#include "security/plain_bytes.h"

namespace korvalen::render {

// The whole job file in memory, decrypted there when the job's files are encrypted (the file on disk stays
// as it is). False when the decryption failed: its error box was shown and the main window closed. A file
// that cannot be read throws.
bool ReadJobFileContent(jobs::PrintSession& session, const std::filesystem::path& path,
                        security::PlainBytes& content);

// The error box of a document path ("Error: " + class + "\r\n" + message, after `prefix`), then the main
// window is closed.
void ReportPrintingError(jobs::PrintSession& session, std::string_view prefix, const std::exception& error);

// Ends the printer job on a way out through an error, so that the pages already drawn come out; the error
// that is unwinding is the one reported.
class PrinterJobEnder {
 public:
  explicit PrinterJobEnder(printer::TPrinter& printer) : printer_(printer) {}
  ~PrinterJobEnder() {
    if (!printer_.Printing()) return;
    try {
      printer_.EndDoc();
    } catch (...) {
    }
  }
  PrinterJobEnder(const PrinterJobEnder&) = delete;
  PrinterJobEnder& operator=(const PrinterJobEnder&) = delete;

 private:
  printer::TPrinter& printer_;
};

}  // namespace korvalen::render
