#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "printer/printer.h"
#include "render/office/libreoffice/libreoffice_export.h"
#include "render/office/office_automation.h"

namespace korvalen::render {

// The word processor, run invisibly: the shared LibreOffice process of the run, printing on the user's
// default printer through the program's own PDF path.
class LibreOfficeWordApplication : public TWordApplication {
 public:
  LibreOfficeWordApplication(OfficeTools tools, printer::TPrinter& printer)
      : tools_(tools), printer_(printer) {}

  // Headless: the suite never shows a window, whatever is asked.
  void SetVisible(bool visible) override { visible_ = visible; }
  // PrintOut hands its job over before it returns, so this is 0 whenever the caller can ask.
  int BackgroundPrintingStatus() const override { return 0; }
  // Ends the session: the documents opened through it are closed, their exported pages removed. The
  // LibreOffice process itself stays for the next file of the run.
  void Quit(WdSaveOptions save_changes) override;
  std::unique_ptr<TWordDocument> NewDocument() override;

 private:
  friend class LibreOfficeWordDocument;
  OfficeTools tools_;
  printer::TPrinter& printer_;
  bool visible_ = false;
  int generation_ = 0;  // bumped by Quit, so documents know their session ended
};

// A document exported by LibreOffice; EOfficeUnavailable when the suite cannot be reached.
class LibreOfficeWordDocument : public TWordDocument {
 public:
  explicit LibreOfficeWordDocument(LibreOfficeWordApplication& application)
      : application_(application), generation_(application.generation_) {}

  void SetPassword(std::string password) override { password_ = std::move(password); }
  void SetDocumentName(std::filesystem::path path) override { name_ = std::move(path); }
  void SetActive(bool active) override;
  int ComputeStatistics(WdStatistic statistic) override;
  void PrintOut(const WordPrintOut& arguments) override;

 private:
  OfficeExport& Open();

  LibreOfficeWordApplication& application_;
  int generation_;
  std::optional<std::string> password_;
  std::filesystem::path name_;
  std::unique_ptr<OfficeExport> export_;
};

}  // namespace korvalen::render
