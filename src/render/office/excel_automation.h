#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "printer/printer.h"
#include "render/office/office_export.h"

namespace korvalen::render {

// The spreadsheet application, run invisibly and silently: the shared LibreOffice process of the run,
// printing on the user's default printer through the program's own PDF path.
class TExcelApplication {
 public:
  TExcelApplication(OfficeTools tools, printer::TPrinter& printer) : tools_(tools), printer_(printer) {}

  void SetVisible(bool visible) { visible_ = visible; }
  bool Visible() const { return visible_; }
  // The suite runs headless: it shows no alerts and draws no screen either way.
  void SetDisplayAlerts(bool display) { display_alerts_ = display; }
  void SetScreenUpdating(bool updating) { screen_updating_ = updating; }
  // Ends the session; the LibreOffice process stays for the next file of the run.
  void Quit() {
    quitted_ = true;
    ++generation_;
  }
  bool Quitted() const { return quitted_; }

 private:
  friend class TExcelWorkbook;
  OfficeTools tools_;
  printer::TPrinter& printer_;
  bool visible_ = false;
  bool display_alerts_ = true;
  bool screen_updating_ = true;
  bool quitted_ = false;
  int generation_ = 0;
};

// A workbook. PrintOut prints its pages From..To (all when not given) on the default printer.
class TExcelWorkbook {
 public:
  void SetParent(TExcelApplication* application);
  void SetPassword(std::string password) { password_ = std::move(password); }
  void SetWorkbookName(std::filesystem::path path) { name_ = std::move(path); }
  const std::filesystem::path& WorkbookName() const { return name_; }
  bool Active() const { return export_ != nullptr; }
  void SetActive(bool active);
  void PrintOut(std::optional<int> from, std::optional<int> to, int copies);

 private:
  TExcelApplication* application_ = nullptr;
  int generation_ = 0;
  std::optional<std::string> password_;
  std::filesystem::path name_;
  std::unique_ptr<OfficeExport> export_;
};

}  // namespace korvalen::render
