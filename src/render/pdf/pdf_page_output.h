#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/user_interface.h"
#include "printer/page_composer.h"
#include "printer/printer.h"
#include "render/page_placement.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_render_options.h"

namespace korvalen::render {

// Puts the pages of an open PDF document on a printer's sheets. When the printer's documents are PDF, each
// page goes in as the document's own content (its content stream, fonts and images as they are stored),
// placed with the page's placement, in grey blended into the luminosity of white paper; otherwise the engine
// draws it. Lives across the printer's documents (both halves of manual two-sided printing) and ends before
// the document does. Putting a long document together at its end reports to `progress` (when given) and
// stops there when the user cancels.
class PdfPageOutput : private printer::TPageComposer {
 public:
  PdfPageOutput(printer::TPrinter& printer, TPdfDocument& document, PdfRenderOptions options,
                platform::UserInterface* progress);
  ~PdfPageOutput() override;
  PdfPageOutput(const PdfPageOutput&) = delete;
  PdfPageOutput& operator=(const PdfPageOutput&) = delete;

  // Page `index` (0-based) on the current sheet; throws EPdfException when the engine fails.
  void Put(int index, const PagePlacement& placement);

 private:
  void Compose(std::string_view drawn, std::span<const printer::TSheet> sheets,
               std::span<const printer::TPlacedPage> pages, const Writer& write) override;
  // Throws platform::ECancelled once the user has asked to stop; `done` of `total` steps are behind.
  void ReportComposing(std::size_t done, std::size_t total);

  printer::TPrinter& printer_;
  TPdfDocument& document_;
  const PdfRenderOptions options_;
  platform::UserInterface* progress_;
  bool composing_ = false;
  // The sheets of the last composed document, let go only after the printer has handed the job over: taking
  // apart the structure of a long document is work the spooler need not wait for.
  struct Sheets;
  std::unique_ptr<Sheets> sheets_;
};

}  // namespace korvalen::render
