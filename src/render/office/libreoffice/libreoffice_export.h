#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printer/printer.h"
#include "render/office/libreoffice/libreoffice_process.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_engine.h"

namespace korvalen::render {

// What the office applications need from the run: the shared office suite and the PDF engine that prints
// what it exports.
struct OfficeTools {
  OfficeProcess& process;
  PdfEngine& engine;
  // Told while the suite converts a document; may throw the user's cancel.
  std::function<void()> waiting = {};
};

// A document exported to PDF in the office process's work folder, open in the engine. The file is removed
// when the object goes.
class OfficeExport {
 public:
  // Throws EOleException, EOfficeUnavailable (from the suite) and EPdfException (from the engine).
  OfficeExport(OfficeTools tools, OfficeKind kind, const std::filesystem::path& document,
               const std::optional<std::string>& password);
  ~OfficeExport();
  OfficeExport(const OfficeExport&) = delete;
  OfficeExport& operator=(const OfficeExport&) = delete;

  int PageCount() const { return document_->PageCount(); }

  // Prints `pages` (1-based, in this order) `copies` times, collated, as one job on the user's default
  // printer. Pages outside the document are left out; when none is left, throws EOleException.
  void Print(printer::TPrinter& printer, const std::vector<int>& pages, int copies, const std::string& title);

 private:
  std::filesystem::path pdf_;
  std::ifstream stream_;
  std::unique_ptr<TPdfDocument> document_;
};

}  // namespace korvalen::render
