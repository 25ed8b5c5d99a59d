/*
 * Turns an office document into a temporary PDF and prints chosen pages of it as one job. The
 * constructor does the whole conversion and loads the result, so an object that exists has a
 * document to count and print. The file lasts as long as the object, and Print can be called
 * repeatedly without converting again.
 */
#include "render/office/libreoffice/libreoffice_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "printer/printer_canvas.h"
#include "render/job_placement.h"
#include "render/office/office_errors.h"
#include "render/page_placement.h"
#include "render/pdf/pdf_page.h"
#include "render/pdf/pdf_page_output.h"
#include "render/pdf/pdf_render_options.h"
#include "render/printer_job_ender.h"

namespace korvalen::render {
namespace {

std::filesystem::path NewPdfFile(const std::filesystem::path& folder) {
  std::string name = (folder / "office-XXXXXX.pdf").string();
  // The 4 is the length of ".pdf", which must follow the six X's. The call writes the chosen name
  // into the string and creates the file, so the name is taken before the suite writes to it.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0)
    throw std::runtime_error(std::string("Cannot create a temporary PDF file: ") + std::strerror(errno));
  ::close(fd);
  return name;
}

// The suite lays out its pages for a paper of its own; each is fitted onto the printable area, centred and
// turned when its orientation differs, so nothing is cut at the printer's margins.
PagePlacement Place(printer::TPrinter& printer, const TPdfPage& page) {
  PlacementInput input = PrinterPlacementInput(printer);
  input.page_width = page.Width();
  input.page_height = page.Height();
  input.auto_rotate = true;
  input.auto_center = true;
  input.fit = true;
  return PlacePage(input);
}

}  // namespace

OfficeExport::OfficeExport(OfficeTools tools, OfficeKind kind, const std::filesystem::path& document,
                           const std::optional<std::string>& password)
    : pdf_(NewPdfFile(tools.process.WorkFolder())) {
  // A constructor that throws gets no destructor call, so the file must be removed here.
  try {
    tools.process.ExportPdf(kind, document, password, pdf_, tools.waiting);
    stream_.open(pdf_, std::ios::binary);
    if (!stream_) throw EOleException("The exported PDF cannot be read");
    document_ = std::make_unique<TPdfDocument>(tools.engine);
    document_->LoadFromStream(&stream_, "");
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(pdf_, ignored);
    throw;
  }
}

OfficeExport::~OfficeExport() {
  // The document was loaded from the stream, so it goes before the stream is closed and the file
  // removed.
  document_.reset();
  stream_.close();
  std::error_code ignored;
  std::filesystem::remove(pdf_, ignored);
}

void OfficeExport::Print(printer::TPrinter& printer, const std::vector<int>& pages, int copies,
                         const std::string& title) {
  // Filtered before the printer is touched, so a request with no valid page starts no job and
  // leaves the printer's settings alone.
  std::vector<int> present;
  for (const int page : pages)
    if (page >= 1 && page <= PageCount()) present.push_back(page);
  if (present.empty()) {
    throw EOleException("The requested pages are not in the document, which has " +
                        std::to_string(PageCount()) + " pages");
  }
  printer.SetPrinterIndex(-1);  // the user's default printer as it is now
  printer.SetRawMode(false);
  printer.SetCopies(copies);
  printer.SetTitle(title);
  PdfRenderOptions render;
  render.Add(PdfRenderOption::kPrinting);
  render.Add(PdfRenderOption::kAnnotations);

  PdfPageOutput output(printer, *document_, render, nullptr);
  PrinterJobEnder ender(printer);
  printer.BeginDoc();
  bool first = true;
  for (const int number : present) {
    // Page numbers count from 1 but the document's from 0. Placement is worked out for each page,
    // as sizes may differ within a document.
    const PagePlacement placement = Place(printer, document_->Pages(number - 1));
    // Called only between pages: three pages take two calls.
    if (!first) printer.NewPage();
    output.Put(number - 1, placement);
    ender.PageDrawn();
    first = false;
  }
  printer.EndDoc();
}

}  // namespace korvalen::render
