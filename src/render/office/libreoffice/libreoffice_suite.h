#pragma once

#include <memory>

#include "render/office/libreoffice/libreoffice_export.h"
#include "render/office/office_automation.h"

namespace korvalen::render {

// The office suite of the Linux build: the run's LibreOffice process, whose exports print through the
// program's PDF path.
class LibreOfficeSuite : public OfficeSuite {
 public:
  explicit LibreOfficeSuite(OfficeTools tools) : tools_(tools) {}
  std::unique_ptr<TWordApplication> StartWord(printer::TPrinter& printer) override;
  std::unique_ptr<TExcelApplication> StartExcel(printer::TPrinter& printer) override;

 private:
  OfficeTools tools_;
};

}  // namespace korvalen::render
