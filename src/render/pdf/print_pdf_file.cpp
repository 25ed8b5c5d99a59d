/*
 * Prints one PDF job: the file's bytes are taken over, the options in them become a plan, the
 * printer is set up, and the pages are put on sheets in the planned order. The plan is finished
 * before any printer setting is changed, so options that cannot be read leave the printer as it
 * was and their error passes to the caller. Errors from opening or printing the document are
 * caught at the end and shown to the user instead.
 */
#include "render/pdf/print_pdf_file.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_canvas.h"
#include "render/job_placement.h"
#include "render/memory_stream.h"
#include "render/page_list.h"
#include "render/page_placement.h"
#include "render/page_sequence.h"
#include "render/page_sequence_printing.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_exception.h"
#include "render/pdf/pdf_options.h"
#include "render/pdf/pdf_page_output.h"
#include "render/printing_error.h"
#include "security/plain_bytes.h"

namespace korvalen::render {
namespace {

struct PrintPlan {
  TWPDFOptions options;
  PdfRenderOptions render;
  // Empty means that the whole document is printed, not that no page was chosen.
  std::optional<ExpandedPageList> page_list;
};

// Keeps references only, so the target and the plan must outlive it.
class PdfPrinting {
 public:
  PdfPrinting(const jobs::PrintTarget& target, const PrintPlan& plan) : target_(target), plan_(plan) {}

  void Run(PdfEngine& engine, std::string_view content) {
    printer::TPrinter& printer = target_.printer;
    TPdfDocument document(engine);
    MemoryStream stream(content);
    document.LoadFromStream(&stream, plan_.options.Password);
    const int page_count = document.PageCount();
    if (page_count > kMaxPdfPages) {
      throw EPdfException("The document has " + std::to_string(page_count) + " pages; a file of more than " +
                          std::to_string(kMaxPdfPages) + " pages is not printed.");
    }
    // Printing by halves needs at least two pages; a document of one page goes out in a single
    // pass.
    const bool manual_duplex = plan_.options.ManualDuplex && page_count >= 2;
    const std::vector<int> pages = plan_.page_list ? SortPageList(*plan_.page_list) : AllPages(page_count);
    const PageSequence sequence = BuildPageSequence(pages, plan_.options.ReverseOrder, manual_duplex);
    if (AutoTurn()) printer.SetOrientation(printer::TPrinterOrientation::Portrait);

    // Declared after the document, so it is destroyed first, as it must be.
    PdfPageOutput output(printer, document, plan_.render, &target_.ui);
    PrintPageSequence(
        printer, target_.ui, sequence, plan_.options.DuplexMessage,
        [&](int number, const StartPage& start_page) { PutPage(document, output, number, start_page); });
  }

 private:
  // A fixed rotation wins: with AutoRotate on and Rotation at 90, the printer's orientation is
  // left alone.
  bool AutoTurn() const { return plan_.options.AutoRotate && plan_.options.Rotation == 0; }

  // `number` counts from 1, the document's pages from 0. The placement is worked out before
  // start_page() is called, so a page that cannot be measured fails before anything is started for
  // it.
  void PutPage(TPdfDocument& document, PdfPageOutput& output, int number, const StartPage& start_page) {
    const PagePlacement placement = PlacePage(Input(document.Pages(number - 1)));
    start_page();
    output.Put(number - 1, placement);
  }

  // Built anew for each page, since the pages of one document may differ in size.
  PlacementInput Input(const TPdfPage& page) const {
    PlacementInput input = JobPlacementInput(target_, plan_.options);
    input.page_width = page.Width();
    input.page_height = page.Height();
    return input;
  }

  const jobs::PrintTarget& target_;
  const PrintPlan& plan_;
};

PrintPlan ReadPlan(const jobs::PrintTarget& target, std::string_view content,
                   const security::RsaKeyPair* password_key) {
  PrintPlan plan;
  ReadPdfOptions(content, password_key, plan.options, target.ui);
  plan.render.Add(PdfRenderOption::kPrinting);
  if (plan.options.Grayscale) plan.render.Add(PdfRenderOption::kGrayscale);
  if (plan.options.PrintAnnotations) plan.render.Add(PdfRenderOption::kAnnotations);
  if (!SelectsAllPages(plan.options.PageRange)) plan.page_list = ExpandPageList(plan.options.PageRange);
  return plan;
}

}  // namespace

void PrintPdfFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies, PdfEngine& engine) {
  const security::PlainBytes content = jobs::TakeJobFileContent(file);
  // A view into `content`, which must therefore stay alive until Run has returned.
  const std::string_view bytes(content.data(), content.size());
  const PrintPlan plan = ReadPlan(target, bytes, file.password_key);

  printer::TPrinter& printer = target.printer;
  printer.SetRawMode(false);
  printer.SetCopies(copies);
  printer.SetTitle(file.Name());

  try {
    PdfPrinting(target, plan).Run(engine, bytes);
  } catch (const EPdfException& error) {
    // The more specific handler has to stand first; after the general one it would never be
    // reached.
    ReportPrintingError(target, "PDF error: ", error);
  } catch (const std::exception& error) {
    ReportPrintingError(target, "Error: ", error);
  }
}

}  // namespace korvalen::render
