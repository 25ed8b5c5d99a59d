/*
 * Prints the PDF file of a print session: its content is read, its options become a plan, and the
 * chosen pages are drawn by the engine straight onto the printer's canvas. Manual two-sided
 * printing makes two printer documents, with a question to the user between them. Failures while
 * opening or drawing are shown in an error box, while those of reading the options go to the
 * caller.
 */
#include "render/print_pdf_file.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_canvas.h"
#include "render/duplex_prompt.h"
#include "render/job_file_content.h"
#include "render/job_placement.h"
#include "render/memory_stream.h"
#include "render/page_list.h"
#include "render/page_placement.h"
#include "render/page_sequence.h"
#include "render/pdf_document.h"
#include "render/pdf_exception.h"
#include "render/pdf_options.h"
#include "security/plain_bytes.h"

namespace korvalen::render {
namespace {

struct PrintPlan {
  TWPDFOptions options;
  PdfRenderOptions render;
  // Without a value, all pages of the document are printed.
  std::optional<ExpandedPageList> page_list;
};

class PdfPrinting {
 public:
  PdfPrinting(jobs::PrintSession& session, const PrintPlan& plan) : session_(session), plan_(plan) {}

  void Run(PdfEngine& engine, std::string_view content) {
    printer::TPrinter& printer = session_.printer;
    TPdfDocument document(engine);
    MemoryStream stream(content);
    // The page count, and with it the page order, is known only once the document is loaded, so
    // loading precedes every printer call here.
    document.LoadFromStream(&stream, plan_.options.Password);
    const int page_count = document.PageCount();
    const bool manual_duplex = plan_.options.ManualDuplex && page_count >= 2;
    const std::vector<int> pages = plan_.page_list ? SortPageList(*plan_.page_list) : AllPages(page_count);
    const PageSequence sequence = BuildPageSequence(pages, plan_.options.ReverseOrder, manual_duplex);
    if (AutoTurn()) printer.SetOrientation(printer::TPrinterOrientation::Portrait);

    // Covers both documents below: should drawing throw in either half, its destructor closes the
    // one still open.
    PrinterJobEnder ender(printer);
    printer.BeginDoc();
    DrawPages(document, sequence.first);
    if (sequence.manual_duplex) {
      // The first half is ended before the question, so that its sheets can come out and be put
      // back in by the user.
      printer.EndDoc();
      // When the answer is no, the first half stays printed and no document is open, which leaves
      // the ender nothing to do.
      if (!AskForSecondHalf(session_.ui, plan_.options.DuplexMessage)) return;
      printer.BeginDoc();
      DrawPages(document, sequence.second);
    }
    printer.EndDoc();
  }

 private:
  bool AutoTurn() const { return plan_.options.AutoRotate && plan_.options.Rotation == 0; }

  // Draws one printer document's pages. BeginDoc has already supplied the first sheet, so NewPage
  // comes only between pages: three pages call it twice. The count is local and starts at 0 again
  // for the second half.
  void DrawPages(TPdfDocument& document, const std::vector<int>& pages) {
    printer::TPrinter& printer = session_.printer;
    int drawn = 0;
    for (const int number : pages) {
      TPdfPage& page = document.Pages(number - 1);
      // Worked out before NewPage, so a page that cannot be placed does not leave an empty sheet
      // behind.
      const PagePlacement placement = PlacePage(Input(page));
      if (drawn >= 1) printer.NewPage();
      page.Draw(printer.Canvas().Handle(), placement.x, placement.y, placement.width, placement.height,
                placement.rotation, plan_.render);
      // Each page is closed before the next is fetched; `page` must not be drawn after this.
      page.Close();
      ++drawn;
    }
  }

  // Job-wide values come from the session and options; only the page size changes from page to
  // page.
  PlacementInput Input(const TPdfPage& page) const {
    PlacementInput input = JobPlacementInput(session_, plan_.options);
    input.page_width = page.Width();
    input.page_height = page.Height();
    return input;
  }

  jobs::PrintSession& session_;
  const PrintPlan& plan_;
};

PrintPlan ReadPlan(jobs::PrintSession& session, std::string_view content) {
  PrintPlan plan;
  // The key is passed on only when passwords are encrypted and the session holds one; otherwise
  // the pointer is null. It points into the session, so the session's key must stay in place
  // during the call.
  const security::RsaKeyPair* key = session.download.EncryptPasswords && session.download.ClientKey
                                        ? &*session.download.ClientKey
                                        : nullptr;
  ReadPdfOptions(content, key, plan.options, session.ui);
  plan.render.Add(PdfRenderOption::kPrinting);
  if (plan.options.Grayscale) plan.render.Add(PdfRenderOption::kGrayscale);
  if (plan.options.PrintAnnotations) plan.render.Add(PdfRenderOption::kAnnotations);
  if (!SelectsAllPages(plan.options.PageRange)) plan.page_list = ExpandPageList(plan.options.PageRange);
  return plan;
}

}  // namespace

void PrintPdfFile(jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
  PrintPdfFile(session, path, copies, ProcessPdfEngine());
}

void PrintPdfFile(jobs::PrintSession& session, const std::filesystem::path& path, int copies,
                  PdfEngine& engine) {
  security::PlainBytes content;
  // Ends quietly without touching the printer when no content was obtained.
  if (!ReadJobFileContent(session, path, content)) return;
  const std::string_view bytes(content.data(), content.size());
  // Outside the try block on purpose of the error path: an unreadable page list is thrown on and
  // shows no error box here.
  const PrintPlan plan = ReadPlan(session, bytes);

  printer::TPrinter& printer = session.printer;
  printer.SetRawMode(false);
  printer.SetCopies(copies);
  printer.SetTitle(path.filename().string());

  try {
    // `bytes` and `plan` are only referred to by the printing object, so both are declared outside
    // this block and outlive it.
    PdfPrinting(session, plan).Run(engine, bytes);
  } catch (const EPdfException& error) {
    ReportPrintingError(session, "PDF error: ", error);
  } catch (const std::exception& error) {
    ReportPrintingError(session, "Error: ", error);
  }
}

}  // namespace korvalen::render
