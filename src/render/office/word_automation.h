#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "printer/printer.h"
#include "render/office/office_export.h"

namespace korvalen::render {

enum WdSaveOptions { wdDoNotSaveChanges = 0, wdSaveChanges = -1, wdPromptToSaveChanges = -2 };
enum WdStatistic { wdStatisticWords = 0, wdStatisticPages = 2 };
enum WdPrintOutRange { wdPrintAllDocument = 0, wdPrintRangeOfPages = 4 };
enum WdPrintOutItem { wdPrintDocumentContent = 0 };
enum WdPrintOutPages { wdPrintAllPages = 0 };

// The arguments of a document's PrintOut that this layer acts on; the others are accepted with the values
// the word processor's object model gives them and change nothing.
struct WordPrintOut {
  bool Background = true;
  WdPrintOutRange Range = wdPrintAllDocument;
  WdPrintOutItem Item = wdPrintDocumentContent;
  int Copies = 1;
  std::optional<std::string> Pages;  // "3,1,2" or "1-3,7"; with wdPrintRangeOfPages, in the order named
  WdPrintOutPages PageType = wdPrintAllPages;
  bool PrintToFile = false;
  bool Collate = true;
  bool ManualDuplexPrint = false;
};

// The word processor, run invisibly: the shared LibreOffice process of the run, printing on the user's
// default printer through the program's own PDF path.
class TWordApplication {
 public:
  TWordApplication(OfficeTools tools, printer::TPrinter& printer) : tools_(tools), printer_(printer) {}

  bool Visible() const { return visible_; }
  // Headless: the suite never shows a window, whatever is asked.
  void SetVisible(bool visible) { visible_ = visible; }
  // How many print jobs are still being handed to the spooler. PrintOut hands its job over before it
  // returns, so this is 0 whenever the caller can ask.
  int BackgroundPrintingStatus() const { return 0; }
  // Ends the session: the documents opened through it are closed, their exported pages removed. The
  // LibreOffice process itself stays for the next file of the run.
  void Quit(WdSaveOptions save_changes = wdDoNotSaveChanges);
  bool Quitted() const { return quitted_; }

  OfficeTools& Tools() { return tools_; }
  printer::TPrinter& Printer() { return printer_; }

 private:
  friend class TWordDocument;
  OfficeTools tools_;
  printer::TPrinter& printer_;
  bool visible_ = false;
  bool quitted_ = false;
  int generation_ = 0;  // bumped by Quit, so documents know their session ended
};

// A document of the word processor. Throws EOleException for what the suite reports about the document
// and EOfficeUnavailable when the suite cannot be reached.
class TWordDocument {
 public:
  void SetParent(TWordApplication* application);
  void SetPassword(std::string password) { password_ = std::move(password); }
  void SetDocumentName(std::filesystem::path path) { name_ = std::move(path); }
  const std::filesystem::path& DocumentName() const { return name_; }
  bool Active() const { return export_ != nullptr; }
  // True opens the document (starting the suite if needed); false closes it.
  void SetActive(bool active);
  int ComputeStatistics(WdStatistic statistic);
  void PrintOut(const WordPrintOut& arguments);

 private:
  OfficeExport& Open();

  TWordApplication* application_ = nullptr;
  int generation_ = 0;
  std::optional<std::string> password_;
  std::filesystem::path name_;
  std::unique_ptr<OfficeExport> export_;
};

}  // namespace korvalen::render
