#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "printer/printer.h"
#include "render/office/libreoffice/libreoffice_export.h"
#include "render/office/office_automation.h"

namespace korvalen::render {

// The spreadsheet application, run invisibly and silently: the shared LibreOffice process of the run,
// printing on the user's default printer through the program's own PDF path.
class LibreOfficeExcelApplication : public TExcelApplication {
 public:
  LibreOfficeExcelApplication(OfficeTools tools, printer::TPrinter& printer)
      : tools_(tools), printer_(printer) {}

  void SetVisible(bool visible) override { visible_ = visible; }
  // The suite runs headless: it shows no alerts and draws no screen either way.
  void SetDisplayAlerts(bool display) override { display_alerts_ = display; }
  void SetScreenUpdating(bool updating) override { screen_updating_ = updating; }
  // Ends the session; the LibreOffice process stays for the next file of the run.
  void Quit() override { ++generation_; }
  std::unique_ptr<TExcelWorkbook> NewWorkbook() override;

 private:
  friend class LibreOfficeExcelWorkbook;
  OfficeTools tools_;
  printer::TPrinter& printer_;
  bool visible_ = false;
  bool display_alerts_ = true;
  bool screen_updating_ = true;
  int generation_ = 0;
};

// A workbook exported by LibreOffice. PrintOut prints its pages From..To (all when not given).
class LibreOfficeExcelWorkbook : public TExcelWorkbook {
 public:
  explicit LibreOfficeExcelWorkbook(LibreOfficeExcelApplication& application)
      : application_(application), generation_(application.generation_) {}

  void SetPassword(std::string password) override { password_ = std::move(password); }
  void SetWorkbookName(std::filesystem::path path) override { name_ = std::move(path); }
  void SetActive(bool active) override;
  void PrintOut(std::optional<int> from, std::optional<int> to, int copies) override;

 private:
  LibreOfficeExcelApplication& application_;
  int generation_;
  std::optional<std::string> password_;
  std::filesystem::path name_;
  std::unique_ptr<OfficeExport> export_;
};

}  // namespace korvalen::render
