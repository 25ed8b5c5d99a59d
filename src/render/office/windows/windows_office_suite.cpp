#include "render/office/windows/windows_office_suite.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/windows/windows_internet_zone.h"
#include "platform/windows/windows_wide_text.h"
#include "render/office/windows/windows_ole_object.h"

namespace korvalen::render {
namespace {

// A password is always given when a document is opened, empty when the job names none: without one, an
// application asks for it in a window nobody sees, and the job would wait for ever.
std::wstring PasswordOrEmpty(const std::optional<std::string>& password) {
  return password ? platform::Widen(*password) : std::wstring();
}

// Just before a document opens: an application driven through automation enables every document's macros
// unless told otherwise (msoAutomationSecurityForceDisable, 3, turns them all off), and the file goes marked
// as downloaded. An application that cannot be told opens nothing.
void PrepareToOpen(const OleObject& application, const std::filesystem::path& file) {
  constexpr int kMacrosForceDisabled = 3;
  application.Put(L"AutomationSecurity", kMacrosForceDisabled);
  platform::MarkAsFromInternet(file);
}

// The application is ended on every way out: one left running has no window and would stay until the
// user ends the session.
class WordApplication : public TWordApplication {
 public:
  WordApplication() : application_(OleObject::Create(L"Word.Application")) {}
  ~WordApplication() override {
    if (quitted_) return;
    try {
      Quit(wdDoNotSaveChanges);
    } catch (...) {
    }
  }

  void SetVisible(bool visible) override { application_.Put(L"Visible", visible); }
  int BackgroundPrintingStatus() const override {
    return application_.Get(L"BackgroundPrintingStatus").ToInt();
  }
  void Quit(WdSaveOptions save_changes) override {
    quitted_ = true;
    application_.Call(L"Quit", {static_cast<int>(save_changes)});
  }
  std::unique_ptr<TWordDocument> NewDocument() override;

  const OleObject& Object() const { return application_; }

 private:
  OleObject application_;
  bool quitted_ = false;
};

class WordDocument : public TWordDocument {
 public:
  explicit WordDocument(WordApplication& application) : application_(application) {}

  void SetPassword(std::string password) override { password_ = std::move(password); }
  void SetDocumentName(std::filesystem::path path) override { name_ = std::move(path); }
  // Read-only and not among the recent files: the job's file is handed over as it is.
  void SetActive(bool active) override {
    if (!active) {
      if (document_) document_.Call(L"Close", {static_cast<int>(wdDoNotSaveChanges)});
      document_ = OleObject();
      return;
    }
    if (document_) return;
    PrepareToOpen(application_.Object(), name_);
    const OleObject documents = application_.Object().GetObject(L"Documents");
    document_ =
        documents.CallForObject(L"Open", {name_.native(), false, true, false, PasswordOrEmpty(password_)});
  }
  int ComputeStatistics(WdStatistic statistic) override {
    SetActive(true);
    return document_.Call(L"ComputeStatistics", {static_cast<int>(statistic)}).ToInt();
  }
  void PrintOut(const WordPrintOut& print) override {
    SetActive(true);
    const OleVariant missing = OleVariant::Missing();
    const OleVariant pages = print.Pages ? OleVariant(platform::Widen(*print.Pages)) : missing;
    document_.Call(L"PrintOut",
                   {print.Background, missing, static_cast<int>(print.Range), missing, missing, missing,
                    static_cast<int>(print.Item), print.Copies, pages, static_cast<int>(print.PageType),
                    print.PrintToFile, print.Collate, missing, print.ManualDuplexPrint, 0, 0, 0, 0});
  }

 private:
  WordApplication& application_;
  std::optional<std::string> password_;
  std::filesystem::path name_;
  OleObject document_;
};

std::unique_ptr<TWordDocument> WordApplication::NewDocument() {
  return std::make_unique<WordDocument>(*this);
}

class ExcelApplication : public TExcelApplication {
 public:
  ExcelApplication() : application_(OleObject::Create(L"Excel.Application")) {}
  ~ExcelApplication() override {
    if (quitted_) return;
    try {
      Quit();
    } catch (...) {
    }
  }

  void SetVisible(bool visible) override { application_.Put(L"Visible", visible); }
  void SetDisplayAlerts(bool display) override { application_.Put(L"DisplayAlerts", display); }
  void SetScreenUpdating(bool updating) override { application_.Put(L"ScreenUpdating", updating); }
  void Quit() override {
    quitted_ = true;
    application_.Call(L"Quit");
  }
  std::unique_ptr<TExcelWorkbook> NewWorkbook() override;

  const OleObject& Object() const { return application_; }

 private:
  OleObject application_;
  bool quitted_ = false;
};

class ExcelWorkbook : public TExcelWorkbook {
 public:
  explicit ExcelWorkbook(ExcelApplication& application) : application_(application) {}

  void SetPassword(std::string password) override { password_ = std::move(password); }
  void SetWorkbookName(std::filesystem::path path) override { name_ = std::move(path); }
  // Links are not updated and the workbook is read-only: nothing is fetched or written.
  void SetActive(bool active) override {
    if (!active) {
      if (workbook_) workbook_.Call(L"Close", {false});
      workbook_ = OleObject();
      return;
    }
    if (workbook_) return;
    PrepareToOpen(application_.Object(), name_);
    const OleObject workbooks = application_.Object().GetObject(L"Workbooks");
    workbook_ = workbooks.CallForObject(
        L"Open", {name_.native(), 0, true, OleVariant::Missing(), PasswordOrEmpty(password_)});
  }
  void PrintOut(std::optional<int> from, std::optional<int> to, int copies) override {
    SetActive(true);
    const OleVariant missing = OleVariant::Missing();
    workbook_.Call(L"PrintOut", {from ? OleVariant(*from) : missing, to ? OleVariant(*to) : missing, copies});
  }

 private:
  ExcelApplication& application_;
  std::optional<std::string> password_;
  std::filesystem::path name_;
  OleObject workbook_;
};

std::unique_ptr<TExcelWorkbook> ExcelApplication::NewWorkbook() {
  return std::make_unique<ExcelWorkbook>(*this);
}

}  // namespace

std::unique_ptr<TWordApplication> WindowsOfficeSuite::StartWord(printer::TPrinter&) {
  return std::make_unique<WordApplication>();
}

std::unique_ptr<TExcelApplication> WindowsOfficeSuite::StartExcel(printer::TPrinter&) {
  return std::make_unique<ExcelApplication>();
}

}  // namespace korvalen::render
