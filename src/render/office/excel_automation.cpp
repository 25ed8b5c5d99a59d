/*
 * Prints a workbook through a PDF export made on first need and kept until it is deactivated or
 * given another parent. SetParent must come before activation, which takes the tools from the
 * application. The password is read only when the export is made.
 */
#include "render/office/excel_automation.h"

#include <vector>

#include "render/office/office_errors.h"

namespace korvalen::render {

void TExcelWorkbook::SetParent(TExcelApplication* application) {
  export_.reset();
  application_ = application;
  // Quit raises the application's generation, so a workbook attached before it no longer matches
  // and SetActive throws.
  generation_ = application != nullptr ? application->generation_ : 0;
}

void TExcelWorkbook::SetActive(bool active) {
  if (!active) {
    export_.reset();
    return;
  }
  if (application_ == nullptr) throw EOleException("The workbook has no application");
  if (application_->generation_ != generation_) throw EOleException("The application has quit");
  if (!export_) {
    export_ = std::make_unique<OfficeExport>(application_->tools_, OfficeKind::kExcel, name_, password_);
  }
}

void TExcelWorkbook::PrintOut(std::optional<int> from, std::optional<int> to, int copies) {
  if (!export_) SetActive(true);
  const int first = from.value_or(1);
  const int last = to.value_or(export_->PageCount());
  std::vector<int> pages;
  // In a 3-page document, 0 to 9 gives pages 1, 2 and 3, while from 5 gives none and throws.
  for (int page = std::max(first, 1); page <= std::min(last, export_->PageCount()); ++page)
    pages.push_back(page);
  if (pages.empty()) {
    throw EOleException("There is nothing to print between page " + std::to_string(first) + " and page " +
                        std::to_string(last));
  }
  export_->Print(application_->printer_, pages, copies, name_.filename().string());
}

}  // namespace korvalen::render
