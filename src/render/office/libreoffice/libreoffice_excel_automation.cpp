/*
 * Makes workbooks bound to one application for life and prints them through a PDF export. The
 * export is made by SetActive, or by PrintOut when there is none yet, and is reused until
 * deactivation.
 */
#include "render/office/libreoffice/libreoffice_excel_automation.h"

#include <vector>

#include "platform/utf8_path.h"
#include "render/office/office_errors.h"

namespace korvalen::render {

// The workbook keeps a reference to this application and notes its present generation, so the
// application must outlive it.
std::unique_ptr<TExcelWorkbook> LibreOfficeExcelApplication::NewWorkbook() {
  return std::make_unique<LibreOfficeExcelWorkbook>(*this);
}

void LibreOfficeExcelWorkbook::SetActive(bool active) {
  if (!active) {
    export_.reset();
    return;
  }
  if (application_.generation_ != generation_) throw EOleException("The application has quit");
  if (!export_) {
    // The document is converted here, so a password set later does not reach an export already
    // held; deactivate first to convert again.
    export_ = std::make_unique<OfficeExport>(application_.tools_, OfficeKind::kExcel, name_, password_);
  }
}

void LibreOfficeExcelWorkbook::PrintOut(std::optional<int> from, std::optional<int> to, int copies) {
  if (!export_) SetActive(true);
  const int first = from.value_or(1);
  const int last = to.value_or(export_->PageCount());
  std::vector<int> pages;
  for (int page = std::max(first, 1); page <= std::min(last, export_->PageCount()); ++page)
    pages.push_back(page);
  if (pages.empty()) {
    throw EOleException("There is nothing to print between page " + std::to_string(first) + " and page " +
                        std::to_string(last));
  }
  export_->Print(application_.printer_, pages, copies, platform::Utf8FromPath(name_.filename()));
}

}  // namespace korvalen::render
