/*
 * Prints a document by way of an export that is made on first need and kept until the document is
 * made inactive. Page counts and print jobs both go through Open, which refuses a document whose
 * application has quit.
 */
#include "render/office/libreoffice/libreoffice_word_automation.h"

#include "platform/utf8_path.h"
#include "render/office/office_errors.h"
#include "render/office/office_page_text.h"

namespace korvalen::render {

void LibreOfficeWordApplication::Quit(WdSaveOptions save_changes) {
  (void)save_changes;  // documents are opened read-only: there is never anything to save
  // A document compares this with the value it copied when it was made, so after Quit its next
  // Open throws.
  ++generation_;
}

std::unique_ptr<TWordDocument> LibreOfficeWordApplication::NewDocument() {
  return std::make_unique<LibreOfficeWordDocument>(*this);
}

void LibreOfficeWordDocument::SetActive(bool active) {
  if (!active) {
    export_.reset();
    return;
  }
  Open();
}

OfficeExport& LibreOfficeWordDocument::Open() {
  if (application_.generation_ != generation_) throw EOleException("The application has quit");
  if (!export_) {
    // Name and password are taken here once; a later change has no effect until SetActive(false)
    // drops the export.
    export_ = std::make_unique<OfficeExport>(application_.tools_, OfficeKind::kWord, name_, password_);
  }
  return *export_;
}

int LibreOfficeWordDocument::ComputeStatistics(WdStatistic statistic) {
  if (statistic != wdStatisticPages) throw EOleException("Only the page count can be computed");
  return Open().PageCount();
}

void LibreOfficeWordDocument::PrintOut(const WordPrintOut& arguments) {
  OfficeExport& document = Open();
  std::vector<int> pages;
  if (arguments.Range == wdPrintRangeOfPages) {
    // "3,1-2" gives 3, 1, 2; an unset Pages gives an empty list.
    pages = RequestedPages(arguments.Pages.value_or(""));
  } else {
    for (int page = 1; page <= document.PageCount(); ++page) pages.push_back(page);
  }
  document.Print(application_.printer_, pages, arguments.Copies, platform::Utf8FromPath(name_.filename()));
}

}  // namespace korvalen::render
