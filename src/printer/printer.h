#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "printer/named_list.h"
#include "printer/page_composer.h"
#include "printer/printer_types.h"

namespace korvalen::platform {
class RunFolder;
}  // namespace korvalen::platform

namespace korvalen::printer {

class TPaperSize;
class TPrinter;
class TPrinterCanvas;

// What a backend keeps about one printer of the list (the device record), owned by the list entry.
class TPrinterRecord {
 public:
  virtual ~TPrinterRecord() = default;
};

using PrinterList = NamedList<std::unique_ptr<TPrinterRecord>>;

// Makes the canvas of a printer; unset means the backend's default canvas.
using TCanvasClass = std::function<std::unique_ptr<TPrinterCanvas>(TPrinter&)>;
using TRunJournal = std::function<platform::RunFolder&()>;

enum class TPrinterFlag : unsigned {
  Printing = 1u << 0,
  Aborted = 1u << 1,
  Destroying = 1u << 2,
  PrintersValid = 1u << 3,
  RawMode = 1u << 4,
};

// The printer object every printing path goes through: the list of installed printers and the selected one,
// the life cycle of a job, the canvas of graphic jobs and the byte stream of raw jobs. Everything that talks
// to the spooler is a backend operation (the Do... and Get... virtuals) that a platform class overrides.
//
// The class is abstract: only a backend can be made. A backend's destructor must call Shutdown() first, so
// that the teardown runs while the backend's own operations are still reachable.
class TPrinter {
 public:
  virtual ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The installed printers, the system default first; the first read enumerates them.
  const PrinterList& Printers();
  // The selected position; 0 when nothing was chosen yet and the list is not empty.
  int PrinterIndex();
  // Selects by position; -1 selects the system default printer.
  void SetPrinterIndex(int index);
  // Name of the selected printer, empty when there is none.
  std::string PrinterName();
  // Selects by name (letter case ignored); "*" selects the system default printer.
  void SetPrinter(const std::string& name);
  // Enumerates the printers again and re-selects the one that was selected.
  void Refresh();

  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();

  TPrinterCanvas& Canvas();
  void SetCanvasClass(TCanvasClass canvas_class) { canvas_class_ = std::move(canvas_class); }

  // Size of the printable area of the current paper in device pixels; 0 with no printer installed.
  int PageWidth();
  int PageHeight();
  int XDPI() { return GetXDPI(); }
  int YDPI() { return GetYDPI(); }

  TPrinterOrientation Orientation() { return DoGetOrientation(); }
  void SetOrientation(TPrinterOrientation orientation) { DoSetOrientation(orientation); }
  int Copies();
  void SetCopies(int count);
  TDuplexMode Duplex() { return DoGetDuplex(); }
  void SetDuplex(TDuplexMode mode) { DoSetDuplex(mode); }
  TDuplexMode GetDefaultDuplex() { return DoGetDefaultDuplex(); }
  // Takes over the settings that the system's print dialog chose for the selected printer (a DEVMODE on
  // Windows), except a paper that the printer does not list: its default paper stays then. Settings made
  // for another printer, or of a form this backend does not know, change nothing. Not while printing.
  void TakeDialogSettings(std::span<const std::byte> settings);

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  // The run's journal, where a backend records each job it starts on the spooler until the job is finished or
  // cancelled, so that the next start can cancel the job of a run that was killed; none: nothing is recorded.
  // It is asked for only when a job starts.
  const TRunJournal& RunJournal() const { return run_journal_; }
  void SetRunJournal(TRunJournal journal) { run_journal_ = std::move(journal); }
  // The file the spooled document goes to; empty means the printer itself.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string file_name) { file_name_ = std::move(file_name); }

  bool RawMode() const { return HasFlag(TPrinterFlag::RawMode); }
  void SetRawMode(bool on);
  // Raw mode only: sends `count` bytes; `written` receives the number the spooler took.
  virtual bool Write(const void* buffer, size_t count, size_t& written);

  bool Printing() const { return HasFlag(TPrinterFlag::Printing); }
  bool Aborted() const { return HasFlag(TPrinterFlag::Aborted); }
  int PageNumber() const { return page_number_; }

  TPaperSize& PaperSize();

  // Lets the graphic documents that follow take whole pages of another PDF document (the canvas's
  // PlacePage), which `composer` joins to the drawing when each document ends; null ends that. Returns false,
  // and changes nothing, when this printer's graphic documents are not PDF. Not while printing.
  bool SetPageComposer(TPageComposer* composer);
  TPageComposer* PageComposer() const { return page_composer_; }
  // The canvas's: puts a page on the current sheet of the document.
  void PlacePage(TPlacedPage page);
  // Whether PlacePage works now: a graphic document of this printer is being printed with a page composer.
  bool PlacesPages() const;
  // The canvas's, before it draws on a sheet that it holds no drawing context for: a backend that makes
  // its drawing document only when something is drawn makes it now and attaches the canvas.
  void ProvideCanvasContext() { DoProvideCanvasContext(); }

  std::string BinName() { return DoGetBinName(); }
  void SetBinName(const std::string& name);
  void RestoreDefaultBin() { DoSetBinName(DoGetDefaultBinName()); }
  // Re-read from the backend on every call.
  const CodeList& SupportedBins();
  std::string MediaTypeName() { return DoGetMediaTypeName(); }
  void SetMediaTypeName(const std::string& name);
  const CodeList& SupportedMediaTypes();
  // Font families the printer can draw with; enumerated on first use.
  const CodeList& Fonts();

  // Facts about the selected printer.
  virtual TPrinterType GetPrinterType() { return TPrinterType::Local; }
  virtual bool GetShared() { return false; }
  virtual bool GetIsConnected() { return false; }
  virtual bool GetIsBidi() { return false; }
  virtual bool GetIsRaw() { return false; }
  virtual bool GetIsFax() { return false; }
  virtual std::string GetPort() { return {}; }
  virtual TPrinterState GetPrinterState() { return TPrinterState::NotDefined; }
  virtual unsigned GetStatus() { return 0; }
  virtual bool GetCanPrint() { return true; }
  virtual bool GetCanRenderCopies() { return true; }
  virtual std::string GetManufacturer() { return {}; }

 protected:
  TPrinter();

  // Runs the teardown once: adds Destroying and calls DoDestroy. Backend destructors call it first.
  void Shutdown();

  bool HasFlag(TPrinterFlag flag) const { return (flags_ & static_cast<unsigned>(flag)) != 0; }
  void AddFlag(TPrinterFlag flag) { flags_ |= static_cast<unsigned>(flag); }
  void RemoveFlag(TPrinterFlag flag) { flags_ &= ~static_cast<unsigned>(flag); }

  // Raises "Printer is printing" / "Printer is not printing" unless the job state is `printing`.
  void CheckPrinting(bool printing) const;
  // Raises `message` (or the standard text) unless raw mode is `on`.
  void CheckRawMode(bool on, const std::string& message = {}) const;
  // The canvas if one was made, else nullptr.
  TPrinterCanvas* ExistingCanvas() { return canvas_.get(); }
  // The position of the selection as stored: -1 until something is selected.
  int SelectedIndex() const { return printer_index_; }

  void BeginPage();
  void EndPage();

  // Backend operations, with the behaviour of the abstract printer.
  virtual void DoBeginDoc() {}
  // A backend that returns true here gets NewPage as one operation (DoNewPage); otherwise NewPage is
  // EndPage followed by BeginPage.
  virtual bool HasOwnNewPage() const { return false; }
  virtual void DoNewPage() {}
  virtual void DoBeginPage() {}
  virtual void DoEndPage() {}
  virtual void DoEndDoc(bool aborted) { (void)aborted; }
  virtual void DoAbort() {}
  // Whether graphic documents can take placed pages; a backend that says so composes them at DoEndDoc.
  virtual bool CanComposePages() const { return false; }
  virtual void DoPlacePage(const TPlacedPage& page) { (void)page; }
  virtual void DoProvideCanvasContext() {}
  virtual void DoResetPrintersList();
  void DoResetFontsList();
  virtual void DoEnumPrinters(PrinterList& list) { (void)list; }
  virtual void DoEnumFonts(CodeList& list) { (void)list; }
  virtual void DoEnumPapers(CodeList& list) { (void)list; }
  virtual void DoEnumBins(CodeList& list) { (void)list; }
  virtual void DoEnumMediaTypes(CodeList& list) { (void)list; }
  void DoInitialization() {}
  // Opens the named printer; its position in the list, or -1 when it cannot be selected.
  virtual int DoSetPrinter(const std::string& name) {
    (void)name;
    return -1;
  }
  virtual int DoGetCopies() { return 1; }
  virtual void DoSetCopies(int count) { (void)count; }
  virtual TPrinterOrientation DoGetOrientation() { return TPrinterOrientation::Portrait; }
  virtual void DoSetOrientation(TPrinterOrientation orientation) { (void)orientation; }
  virtual std::string DoGetDefaultPaperName() { return {}; }
  virtual std::string DoGetPaperName() { return {}; }
  virtual void DoSetPaperName(const std::string& name) { (void)name; }
  virtual std::string DoGetDefaultBinName() { return {}; }
  virtual std::string DoGetBinName() { return {}; }
  virtual std::string DoGetMediaTypeName() { return {}; }
  virtual TDuplexMode DoGetDefaultDuplex() { return TDuplexMode::OneSided; }
  // Not failures: a tray or media type the printer does not offer is noted in the debug log and ignored.
  virtual void DoSetBinName(const std::string& name);
  virtual void DoSetMediaTypeName(const std::string& name);
  // Fills `rect` for the named paper; a negative result means the backend has no rectangle for it.
  virtual int DoGetPaperRect(const std::string& name, TPaperRect& rect) {
    (void)name;
    (void)rect;
    return -1;
  }
  virtual void DoDestroy();
  virtual TDuplexMode DoGetDuplex() { return TDuplexMode::OneSided; }
  virtual void DoSetDuplex(TDuplexMode mode) { (void)mode; }
  virtual void DoTakeDialogSettings(std::span<const std::byte> settings) { (void)settings; }
  virtual int GetXDPI() { return 1; }
  virtual int GetYDPI() { return 1; }
  virtual void RawModeChanging() {}
  virtual void PrinterSelected() {}
  // The canvas of graphic documents when none was set: none here, only a backend that prints graphic
  // documents has one.
  virtual TCanvasClass DoGetDefaultCanvasClass() { return {}; }

 private:
  friend class TPaperSize;

  // Selects the first printer when nothing is selected yet and the list is not empty.
  void DefaultSelection();

  std::unique_ptr<TPrinterCanvas> canvas_;
  std::string file_name_;
  std::unique_ptr<CodeList> fonts_;
  int page_number_ = 0;
  std::unique_ptr<PrinterList> printers_;
  int printer_index_ = -1;
  std::string title_;
  TRunJournal run_journal_;
  std::unique_ptr<TPaperSize> paper_size_;
  TCanvasClass canvas_class_;
  std::unique_ptr<CodeList> bins_;
  unsigned flags_ = 0;
  std::unique_ptr<CodeList> media_types_;
  TPageComposer* page_composer_ = nullptr;
  bool shut_down_ = false;
};

}  // namespace korvalen::printer
