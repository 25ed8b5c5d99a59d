/*
 * Creates the Word and Excel applications from the same tools; each call returns a new object,
 * owned by the caller, that prints on the printer passed in.
 */
#include "render/office/libreoffice/libreoffice_suite.h"

#include "render/office/libreoffice/libreoffice_excel_automation.h"
#include "render/office/libreoffice/libreoffice_word_automation.h"

namespace korvalen::render {

std::unique_ptr<TWordApplication> LibreOfficeSuite::StartWord(printer::TPrinter& printer) {
  return std::make_unique<LibreOfficeWordApplication>(tools_, printer);
}

std::unique_ptr<TExcelApplication> LibreOfficeSuite::StartExcel(printer::TPrinter& printer) {
  return std::make_unique<LibreOfficeExcelApplication>(tools_, printer);
}

}  // namespace korvalen::render
