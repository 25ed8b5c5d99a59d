#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "printer/cairo_handles.h"
#include "printer/cups_capabilities.h"
#include "printer/cups_job.h"
#include "printer/cups_printer_status.h"
#include "printer/cups_resources.h"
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
// user's saved options are read then, and its capabilities on first need. Graphic documents are PDF streamed
// into the job as they are drawn; raw documents go to the queue unchanged.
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
  bool HasOwnNewPage() const override { return true; }
  void DoNewPage() override;
  void DoBeginPage() override;
  void DoEndPage() override;
  void DoEndDoc(bool aborted) override;
  void DoAbort() override;
  bool CanComposePages() const override { return true; }
  void DoPlacePage(const TPlacedPage& page) override;
  void DoProvideCanvasContext() override;
  void DoResetPrintersList() override;
  void DoEnumPrinters(PrinterList& list) override;
  void DoEnumFonts(CodeList& list) override;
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

 private:
  static cairo_status_t WriteDocument(void* closure, const unsigned char* data, unsigned int length);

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
  void StartGraphicDocument();
  void StartPage();
  // Composing: cairo's document is made on the first drawing, with blank pages for the sheets before.
  void StartDrawing();
  void ReleaseDocument();
  // Sends document bytes to the file or the job.
  bool Send(const void* data, size_t size);
  // Finishes cairo's document and sends it, joined to the placed pages when there are any; throws EPrinter
  // or the composer's error.
  void FinishGraphicDocument(const std::string& name);

  CupsDest dest_;
  std::optional<TCupsCapabilities> capabilities_;
  std::optional<TDevMode> devmode_;
  std::optional<TDevMode> stored_defaults_;

  std::unique_ptr<CupsJob> job_;
  platform::UniqueFd output_file_;
  CairoSurfacePtr surface_;
  CairoPtr context_;
  bool page_open_ = false;
  bool write_failed_ = false;
  bool discard_output_ = false;
  // With a page composer, cairo's document is kept here and sent once the composer has joined the placed
  // pages to it. It holds only the drawing: placed pages are not in it. It is made only when something is
  // drawn; a document of placed pages alone is made whole by the composer.
  bool composing_ = false;
  std::string drawn_;
  std::vector<TPlacedPage> placed_;
  std::vector<TSheet> sheets_;
  // The canvas's scale and origin on the current sheet.
  struct SheetGeometry {
    double xdpi = 72, ydpi = 72, left = 0, top = 0;
  } geometry_;
};

}  // namespace korvalen::printer
