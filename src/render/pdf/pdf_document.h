#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "render/pdf/pdf_engine.h"
#include "render/pdf/pdf_page.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {

// A PDF document open in the engine, read from the caller's stream or made new, with a cache of its pages.
class TPdfDocument {
 public:
  // Loads and initialises the engine on first use, and throws what PdfEngine::EnsureLoaded throws. The
  // engine must outlive the document.
  explicit TPdfDocument(PdfEngine& engine);
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // Closes any open document, then opens the one in `stream` (none when it is null). The stream is read on
  // the engine's demand, so it must stay alive and unchanged while the document is open. Throws
  // EPdfException.
  void LoadFromStream(std::istream* stream, const std::string& password);
  // Closes any open document, then makes a new one without pages; its pages take placed pages, not
  // drawing. Throws EPdfException.
  void CreateNew();
  // Adds a blank page of `width` x `height` points at the end; throws EPdfException.
  void AddPage(double width, double height);
  bool Active() const { return handle_ != nullptr; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The page of a 0-based index, loaded on first use and kept until the document closes. Throws
  // std::out_of_range outside the document and EPdfException when the engine cannot load the page.
  TPdfPage& Pages(int index);
  // Releases every page and the engine's document. Page references end here.
  void Close();

  PdfEngine& Engine() const { return engine_; }
  const PdfEngineEntryPoints& Api() const { return engine_.Api(); }
  // The engine's document; null when none is open.
  FPDF_DOCUMENT Handle() const { return handle_; }

 private:
  struct CustomLoad;

  PdfEngine& engine_;
  FPDF_DOCUMENT handle_ = nullptr;
  std::vector<std::unique_ptr<TPdfPage>> pages_;
  std::unique_ptr<CustomLoad> custom_load_;
};

}  // namespace korvalen::render
