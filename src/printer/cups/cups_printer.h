#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/linux_unique_fd.h"
#include "printer/cups/cups_capabilities.h"
#include "printer/cups/cups_job.h"
#include "printer/cups/cups_printer_status.h"
#include "printer/cups/cups_resources.h"
#include "printer/dev_mode.h"
#include "printer/printer.h"

namespace korvalen::printer {

// What the list knows of one CUPS destination.
class TPrinterDevice : public TPrinterRecord {
 public:
  std::string Name;
  std::string Driver;        // printer-make-and-model
  std::string Device;        // the queue name libcups addresses
  std::string Port;          // device URI
  std::string DefaultPaper;  // the user's saved paper, tray and duplex, empty when none is saved
  std::string DefaultBin;
  int DefaultDuplex = 0;
};

// The printer backend on CUPS. A destination is "opened" by selecting it: its current attributes and the
// user's saved options are read then, and its capabilities on first need. Raw documents go to the queue
// unchanged. Graphic documents are TCupsGraphicPrinter's: this class alone, which the printer reports use,
// needs neither cairo nor pango.
class TCupsPrinter : public TPrinter {
 public:
  // Contacts nobody: the first use of the printer list does.
  TCupsPrinter();
  ~TCupsPrinter() override;

  bool Write(const void* buffer, size_t count, size_t& written) override;

  TPrinterType GetPrinterType() override;
  bool GetShared() override;
  bool GetIsConnected() override;
  bool GetIsBidi() override;
  bool GetIsRaw() override;
  bool GetIsFax() override;
  std::string GetPort() override;
  TPrinterState GetPrinterState() override;
  unsigned GetStatus() override;
  bool GetCanPrint() override;
  bool GetCanRenderCopies() override { return true; }
  std::string GetManufacturer() override;

  // Whether the selected printer can print on both sides (its sides-supported); false with none selected.
  bool SupportsDuplex();

 protected:
  void DoBeginDoc() override;
  void DoEndDoc(bool aborted) override;
  void DoAbort() override;
  void DoResetPrintersList() override;
  void DoEnumPrinters(PrinterList& list) override;
  void DoEnumPapers(CodeList& list) override;
  void DoEnumBins(CodeList& list) override;
  void DoEnumMediaTypes(CodeList& list) override;
  int DoSetPrinter(const std::string& name) override;
  int DoGetCopies() override;
  void DoSetCopies(int count) override;
  TPrinterOrientation DoGetOrientation() override;
  void DoSetOrientation(TPrinterOrientation orientation) override;
  std::string DoGetDefaultPaperName() override;
  std::string DoGetPaperName() override;
  void DoSetPaperName(const std::string& name) override;
  std::string DoGetDefaultBinName() override;
  std::string DoGetBinName() override;
  std::string DoGetMediaTypeName() override;
  TDuplexMode DoGetDefaultDuplex() override;
  void DoSetBinName(const std::string& name) override;
  void DoSetMediaTypeName(const std::string& name) override;
  int DoGetPaperRect(const std::string& name, TPaperRect& rect) override;
  void DoDestroy() override;
  TDuplexMode DoGetDuplex() override;
  void DoSetDuplex(TDuplexMode mode) override;
  int GetXDPI() override;
  int GetYDPI() override;

  // The graphic document of a job, begun once the job is open, finished before it is handed over (throwing
  // EPrinter or the composer's error), and released on every way out; none in this class.
  virtual void BeginGraphicDocument();
  virtual void FinishGraphicDocument(const std::string& name) { (void)name; }
  virtual void ReleaseGraphicDocument() {}
  // Sends document bytes to the file or the job; false, with WriteFailed() true, when it takes no more.
  bool Send(const void* data, size_t size);
  bool WriteFailed() const { return write_failed_; }
  // Whether what is still written is to be dropped: the job is being abandoned.
  bool DiscardsOutput() const { return discard_output_; }
  // The capabilities of the selected destination when they have been read; null otherwise.
  const TCupsCapabilities* KnownCapabilities() const { return capabilities_ ? &*capabilities_ : nullptr; }

 private:
  // The selected destination, selected again when it was dropped; raises "Printer handle not defined".
  cups_dest_t* Handle();
  // The capabilities of the selected destination; a failure raises `pattern` with the error number and text.
  const TCupsCapabilities& Capabilities(const char* pattern);
  // The working copy of the job settings, or nullptr when the printer's settings cannot be read.
  TDevMode* DevMode();
  const TDevMode* StoredDefaults();
  // The selected destination as read at its selection (facts that only an administrator changes).
  const cups_dest_t* Snapshot(const char* pattern);
  // The state of the selected destination now; raises `pattern` with the spooler's text.
  CupsPrinterStatus Status(const char* pattern);
  TDuplexMode DuplexMode(int duplex);
  void CheckCanStartJob();
  void ReleaseDocument();

  CupsDest dest_;
  std::optional<TCupsCapabilities> capabilities_;
  std::optional<TDevMode> devmode_;
  std::optional<TDevMode> stored_defaults_;

  std::unique_ptr<CupsJob> job_;
  platform::UniqueFd output_file_;
  bool write_failed_ = false;
  bool discard_output_ = false;
};

}  // namespace korvalen::printer
