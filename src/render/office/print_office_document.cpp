/*
 * Drives an office suite through one print job: it makes the requested printer the default, starts
 * the application, reads the trailer, opens the document, prints and quits. The password and name
 * have to be set before the document is made active, since opening uses both. Word jobs take a
 * further path through PrintOpenDocument, which chooses between one plain print of the whole
 * document, one print of a page list, and two prints with a question to the user between them.
 * Workbooks pass their page bounds straight to PrintOut.
 */
#include "render/office/print_office_document.h"

#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "common/error_class_name.h"
#include "platform/progress.h"
#include "platform/utf8_path.h"
#include "render/duplex_prompt.h"
#include "render/office/default_printer_switch.h"
#include "render/office/office_errors.h"
#include "render/office/office_options.h"
#include "render/office/office_page_text.h"
#include "render/page_sequence.h"

namespace korvalen::render {
namespace {

// These open the error box for failures other than EOleException; the error's class name and
// message follow on the second line.
constexpr char kWordMissing[] = "Microsoft Word seems not to be installed in this machine. \r\n";
constexpr char kExcelMissing[] = "Microsoft Excel seems not to be installed in this machine. \r\n";

// WordPrintOut asks for background printing by default, so PrintOut may return early. Polling
// until the count is 0 keeps the turn-over question and Quit from coming while jobs are still
// being handed over.
void WaitForBackgroundPrinting(const TWordApplication& application) {
  while (application.BackgroundPrintingStatus() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void PrintPages(TWordApplication& application, TWordDocument& document, int copies,
                const std::string& pages) {
  WordPrintOut print;
  // Pages needs this range: with the default one, the LibreOffice document ignores the list and
  // prints everything.
  print.Range = wdPrintRangeOfPages;
  print.Copies = copies;
  print.Pages = pages;
  document.PrintOut(print);
  WaitForBackgroundPrinting(application);
}

void PrintOpenDocument(const jobs::PrintTarget& target, TWordApplication& application,
                       TWordDocument& document, const TWDOCOptions& options, int copies) {
  const int page_count = document.ComputeStatistics(wdStatisticPages);
  // With at most one page, the range, the order and duplex make no difference, so the trailer's
  // page list is not even parsed. "A" with neither flag set is the whole document in its natural
  // order and needs no list either.
  if (page_count <= 1 || (options.PageRange == "A" && !options.ReverseOrder && !options.ManualDuplex)) {
    WordPrintOut print;
    print.Copies = copies;
    document.PrintOut(print);
    WaitForBackgroundPrinting(application);
    return;
  }
  // For three pages, "A" in reverse gives "3,2,1".
  const std::string page_text = WordPageText(options.PageRange, page_count, options.ReverseOrder);
  if (!options.ManualDuplex) {
    PrintPages(application, document, copies, page_text);
    return;
  }
  const PageSequence halves = BuildPageSequence(PageTextNumbers(page_text), options.ReverseOrder, true);
  // A list of one page has no back sides: there is nothing to turn over and nothing to ask.
  if (!halves.first.empty()) {
    PrintPages(application, document, copies, JoinPages(halves.first));
    // If the user declines, the second half is dropped without an error, and the caller goes on to
    // quit the application.
    if (!AskForSecondHalf(target.ui, options.DuplexMessage)) return;
  }
  PrintPages(application, document, copies, JoinPages(halves.second));
}

}  // namespace

void PrintWordDocument(const jobs::PrintTarget& target, OfficeSuite& suite, const std::filesystem::path& path,
                       int copies, const std::string& printer_name, const security::RsaKeyPair* key) {
  std::unique_ptr<TWordApplication> application;
  // Declared after the application so that it is destroyed first, as the document holds a
  // reference to the application.
  std::unique_ptr<TWordDocument> document;
  try {
    target.ui.ReportProgress({platform::ConversionActivity(platform::Utf8FromPath(path.filename())), -1});
    // Lives until the try block is left, so it covers opening, printing and Quit, and is already
    // gone when a handler below shows its box.
    const DefaultPrinterSwitch default_printer(target.printer, printer_name, target.working_folder());
    application = suite.StartWord(target.printer);
    document = application->NewDocument();
    application->SetVisible(false);
    TWDOCOptions options;
    ReadWordOptions(path, key, options, target.ui);
    // When the job names no password the setter is not called at all, which the document can tell
    // apart from an empty password.
    if (options.Password != kNoPassword) document->SetPassword(options.Password);
    document->SetDocumentName(path);
    document->SetActive(true);
    PrintOpenDocument(target, *application, *document, options, copies);
    application->Quit(wdDoNotSaveChanges);
  } catch (const EOleException& error) {
    // EOleException is itself a std::exception, so this handler has to come before the general
    // one. The suite's own message is shown without the prefix.
    target.ui.ShowErrorBox(error.what());
    // The pointer is still null when the error came before StartWord returned.
    if (application) application->Quit(wdDoNotSaveChanges);
  } catch (const std::exception& error) {
    target.ui.ShowErrorBox(kWordMissing + ErrorClassName(error) +
                           " error raised, with message : " + error.what());
  }
}

void PrintExcelWorkbook(const jobs::PrintTarget& target, OfficeSuite& suite,
                        const std::filesystem::path& path, int copies, const std::string& printer_name,
                        const security::RsaKeyPair* key) {
  std::unique_ptr<TExcelApplication> application;
  std::unique_ptr<TExcelWorkbook> workbook;
  try {
    target.ui.ReportProgress({platform::ConversionActivity(platform::Utf8FromPath(path.filename())), -1});
    const DefaultPrinterSwitch default_printer(target.printer, printer_name, target.working_folder());
    application = suite.StartExcel(target.printer);
    workbook = application->NewWorkbook();
    application->SetVisible(false);
    // The window is hidden, so an alert would wait for an answer that nobody can give.
    application->SetDisplayAlerts(false);
    application->SetScreenUpdating(false);
    TWXLSOptions options;
    ReadExcelOptions(path, key, options, target.ui);
    if (options.Password != kNoPassword) workbook->SetPassword(options.Password);
    workbook->SetWorkbookName(path);
    workbook->SetActive(true);
    // Each bound is dropped on its own: from 0 to 5 prints from the first page to page 5, and 0 to
    // 0 prints the whole workbook.
    workbook->PrintOut(options.FromPage > 0 ? std::optional<int>(options.FromPage) : std::nullopt,
                       options.ToPage > 0 ? std::optional<int>(options.ToPage) : std::nullopt, copies);
    application->Quit();
  } catch (const EOleException& error) {
    target.ui.ShowErrorBox(error.what());
    // As for Word, there is nothing to quit if the application never started.
    if (application) application->Quit();
  } catch (const std::exception& error) {
    target.ui.ShowErrorBox(kExcelMissing + ErrorClassName(error) +
                           " error raised, with message : " + error.what());
  }
}

}  // namespace korvalen::render
