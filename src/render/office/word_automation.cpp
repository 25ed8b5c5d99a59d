/*
 * Imitates a word processor's application and document objects on top of OfficeExport. A document
 * needs SetParent and a name first; Open then creates the export on demand, so counting or
 * printing works without a prior SetActive(true). Quit raises the application's generation, and a
 * document still holding the older number is refused at its next Open.
 */
#include "render/office/word_automation.h"

#include "render/office/office_errors.h"
#include "render/office/office_page_text.h"

namespace korvalen::render {

void TWordApplication::Quit(WdSaveOptions save_changes) {
  (void)save_changes;  // documents are opened read-only: there is never anything to save
  quitted_ = true;
  ++generation_;
}

// The old export was made with the former application's tools, so it is dropped. Taking the
// current generation lets a document attach even after an earlier Quit.
void TWordDocument::SetParent(TWordApplication* application) {
  export_.reset();
  application_ = application;
  generation_ = application != nullptr ? application->generation_ : 0;
}

void TWordDocument::SetActive(bool active) {
  if (!active) {
    export_.reset();
    return;
  }
  Open();
}

OfficeExport& TWordDocument::Open() {
  if (application_ == nullptr) throw EOleException("The document has no application");
  if (application_->generation_ != generation_) throw EOleException("The application has quit");
  // Name and password reach the export only here; to apply later changes, close the document with
  // SetActive(false) first.
  if (!export_) {
    export_ = std::make_unique<OfficeExport>(application_->tools_, OfficeKind::kWord, name_, password_);
  }
  return *export_;
}

int TWordDocument::ComputeStatistics(WdStatistic statistic) {
  if (statistic != wdStatisticPages) throw EOleException("Only the page count can be computed");
  return Open().PageCount();
}

void TWordDocument::PrintOut(const WordPrintOut& arguments) {
  OfficeExport& document = Open();
  std::vector<int> pages;
  if (arguments.Range == wdPrintRangeOfPages) {
    pages = RequestedPages(arguments.Pages.value_or(""));
  } else {
    for (int page = 1; page <= document.PageCount(); ++page) pages.push_back(page);
  }
  document.Print(application_->printer_, pages, arguments.Copies, name_.filename().string());
}

}  // namespace korvalen::render
