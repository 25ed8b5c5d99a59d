#pragma once

#include <cstdint>
#include <string>

#include "printer/printer.h"
#include "printer/win/win_spooler.h"

namespace korvalen::printer {

// What the list knows of one printer of the spooler, from its level-2 information; the working copy of its
// job settings is read when it is selected.
class TPrinterDevice : public TPrinterRecord {
 public:
  std::string Name;
  std::string Driver;
  std::string Device;  // the DEVMODE's device name: at most 31 characters
  std::string Port;
  std::string FormName;
  int16_t DefaultPaper = 0;
  int16_t DefaultBin = 0;
  int16_t DefaultDuplex = 0;
  // The DEVMODEW with the driver's own part after it; empty until the printer is selected.
  SpoolerBuffer DevMode;
  int32_t DevModeSize = 0;
};

// The printer backend on the Windows spooler and GDI: a spooler handle and a device context for the
// selected printer, the job settings edited in its DEVMODE, raw documents through the spooler's document
// calls, graphic ones through a GDI canvas on the device context.
class TWinPrinter : public TPrinter {
 public:
  // Contacts nobody: the first use of the printer list does.
  TWinPrinter();
  ~TWinPrinter() override;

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
  bool GetCanRenderCopies() override;
  std::string GetManufacturer() override;

  // The selected printer's record; null when the list is empty or nothing is selected.
  const TPrinterDevice* SelectedDevice();

 protected:
  void DoBeginDoc() override;
  bool HasOwnNewPage() const override { return true; }
  void DoNewPage() override;
  void DoEndPage() override;
  void DoEndDoc(bool aborted) override;
  void DoAbort() override;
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
  void DoTakeDialogSettings(std::span<const std::byte> settings) override;
  int GetXDPI() override;
  int GetYDPI() override;
  void RawModeChanging() override;
  void PrinterSelected() override;
  void DoProvideCanvasContext() override;
  TCanvasClass DoGetDefaultCanvasClass() override;

  // The device context of the selected printer, made from its DEVMODE when there is none yet.
  HDC DeviceContext();
  // Lets the device context go, so that the next one is made with the settings changed since.
  void ReleaseDeviceContext();
  // Hands the device context, or none, to the canvas when the canvas draws on GDI.
  void AttachCanvas(HDC context);

 private:
  TPrinterDevice* Device();
  DEVMODEW* DevMode();
  // The spooler handle of the selected printer, opening it again when a failed document start closed it;
  // raises "Printer handle not defined".
  HANDLE Handle();
  // Reads the selected printer's current settings into its record; false when the spooler gives none.
  bool RefreshDevMode(TPrinterDevice& device);
  // The level-2 information of the selected printer; raises `pattern` with the system's text.
  SpoolerBuffer PrinterInfo2(const char* pattern);
  // Applies a changed DEVMODE: to the live device context during a job, else by letting the context go.
  void SettingsChanging();
  void SettingsChanged();
  TDuplexMode DuplexMode(int16_t duplex);
  // DeviceCapabilitiesW of the selected printer into `out` (null: the count only).
  int Capabilities(WORD capability, void* out);
  void ReadCodeList(CodeList& list, WORD names, std::size_t name_length, WORD codes, std::size_t code_size);

  SpoolerHandle handle_;
  HDC device_context_ = nullptr;
  int document_result_ = 0;
};

}  // namespace korvalen::printer
