#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "printer/printer.h"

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

// The office suite as the Word and Excel paths drive it, through the operations of the word processor's
// and the spreadsheet's object models. Every operation throws EOleException for what the suite reports
// about a document (a wrong password, a damaged file) and another exception when the suite cannot be
// reached at all.

// A document of the word processor, linked to the application that made it.
class TWordDocument {
 public:
  virtual ~TWordDocument() = default;
  virtual void SetPassword(std::string password) = 0;
  virtual void SetDocumentName(std::filesystem::path path) = 0;
  // True opens the document (starting the word processor if needed); false closes it.
  virtual void SetActive(bool active) = 0;
  virtual int ComputeStatistics(WdStatistic statistic) = 0;
  virtual void PrintOut(const WordPrintOut& arguments) = 0;
};

// The word processor, printing on the user's default printer.
class TWordApplication {
 public:
  virtual ~TWordApplication() = default;
  virtual void SetVisible(bool visible) = 0;
  // How many print jobs are still being handed to the spooler.
  virtual int BackgroundPrintingStatus() const = 0;
  virtual void Quit(WdSaveOptions save_changes) = 0;
  // A document whose parent is this application; it opens nothing until it is made active.
  virtual std::unique_ptr<TWordDocument> NewDocument() = 0;
};

// A workbook of the spreadsheet, linked to the application that made it.
class TExcelWorkbook {
 public:
  virtual ~TExcelWorkbook() = default;
  virtual void SetPassword(std::string password) = 0;
  virtual void SetWorkbookName(std::filesystem::path path) = 0;
  virtual void SetActive(bool active) = 0;
  // Its pages `from`..`to` (the first and the last when not given) on the default printer.
  virtual void PrintOut(std::optional<int> from, std::optional<int> to, int copies) = 0;
};

// The spreadsheet, printing on the user's default printer.
class TExcelApplication {
 public:
  virtual ~TExcelApplication() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetDisplayAlerts(bool display) = 0;
  virtual void SetScreenUpdating(bool updating) = 0;
  virtual void Quit() = 0;
  virtual std::unique_ptr<TExcelWorkbook> NewWorkbook() = 0;
};

// Where the applications come from: the run's LibreOffice process on Linux, Word and Excel through
// automation on Windows. `printer` is the program's printer object, left on the default printer.
class OfficeSuite {
 public:
  virtual ~OfficeSuite() = default;
  virtual std::unique_ptr<TWordApplication> StartWord(printer::TPrinter& printer) = 0;
  virtual std::unique_ptr<TExcelApplication> StartExcel(printer::TPrinter& printer) = 0;
};

}  // namespace korvalen::render
