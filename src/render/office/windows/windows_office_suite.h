#pragma once

#include <memory>

#include "platform/windows/windows_com_apartment.h"
#include "render/office/office_automation.h"

namespace korvalen::render {

// The office suite of the Windows build: Word and Excel as installed on the computer, driven through
// automation on this thread. They print on the user's default printer, so the printer object is not used.
class WindowsOfficeSuite : public OfficeSuite {
 public:
  std::unique_ptr<TWordApplication> StartWord(printer::TPrinter& printer) override;
  std::unique_ptr<TExcelApplication> StartExcel(printer::TPrinter& printer) override;

 private:
  platform::ComApartment apartment_;
};

}  // namespace korvalen::render
