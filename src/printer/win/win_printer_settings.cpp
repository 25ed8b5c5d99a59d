// TWinPrinter: the job settings of the selected printer, edited in its DEVMODE.
#include "printer/paper_size.h"
#include "printer/printer_error.h"
#include "printer/win/win_printer.h"

namespace korvalen::printer {

// Runs before a setter writes to the DEVMODE. A GDI device context keeps the settings it was
// created with, so outside a job it is released here; during a job it stays, because the job is
// being drawn on it. Raw mode also leaves it alone.
void TWinPrinter::SettingsChanging() {
  if (!Printing() && !RawMode()) ReleaseDeviceContext();
}

// During a job the live device context takes the change for the pages that follow.
void TWinPrinter::SettingsChanged() {
  if (Printing() && device_context_ != nullptr && DevMode() != nullptr)
    ::ResetDCW(device_context_, DevMode());
}

int TWinPrinter::DoGetCopies() {
  const DEVMODEW* devmode = DevMode();
  // A missing DEVMODE and a stored 0 both read as one copy.
  return devmode != nullptr && devmode->dmCopies != 0 ? devmode->dmCopies : 1;
}

void TWinPrinter::DoSetCopies(int count) {
  DEVMODEW* devmode = DevMode();
  // A count of zero or less is ignored before SettingsChanging runs, so the device context
  // survives such a call.
  if (count <= 0 || devmode == nullptr) return;
  SettingsChanging();
  devmode->dmCopies = static_cast<short>(count);
}

TPrinterOrientation TWinPrinter::DoGetOrientation() {
  const DEVMODEW* devmode = DevMode();
  // Any code but DMORIENT_LANDSCAPE reads as Portrait, and so does a missing DEVMODE; the reverse
  // orientations are never returned.
  return devmode != nullptr && devmode->dmOrientation == DMORIENT_LANDSCAPE ? TPrinterOrientation::Landscape
                                                                            : TPrinterOrientation::Portrait;
}

void TWinPrinter::DoSetOrientation(TPrinterOrientation orientation) {
  DEVMODEW* devmode = DevMode();
  if (devmode == nullptr) return;
  SettingsChanging();
  const bool landscape =
      orientation == TPrinterOrientation::Landscape || orientation == TPrinterOrientation::ReversePortrait;
  devmode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  SettingsChanged();
}

// Looks the paper up in three steps: by the code in dmPaperSize, then by the form name, then by
// taking the first paper of the list. Without a DEVMODE, or with an empty list, the name is empty.
std::string TWinPrinter::DoGetPaperName() {
  const DEVMODEW* devmode = DevMode();
  if (devmode == nullptr) return {};
  const CodeList& papers = PaperSize().SupportedPaperList();
  for (const auto& paper : papers) {
    if (paper.object == devmode->dmPaperSize) return paper.name;
  }
  // dmFormName is a fixed array of CCHFORMNAME (32) characters; the limit of 31 keeps the read
  // inside it even when no terminator is there.
  const int form = papers.IndexOf(TextOf(devmode->dmFormName, CCHFORMNAME - 1));
  if (form >= 0) return papers.Name(form);
  return papers.Empty() ? std::string() : papers.Name(0);
}

void TWinPrinter::DoSetPaperName(const std::string& name) {
  DEVMODEW* devmode = DevMode();
  if (devmode == nullptr) return;
  const CodeList& papers = PaperSize().SupportedPaperList();
  const int index = papers.IndexOf(name);
  if (index < 0) return;
  SettingsChanging();
  // DM_PAPERSIZE marks dmPaperSize as a field in use. Length and width are cleared because values
  // left there can override the size chosen by code.
  devmode->dmFields |= DM_PAPERSIZE;
  devmode->dmPaperLength = 0;
  devmode->dmPaperWidth = 0;
  devmode->dmPaperSize = static_cast<short>(papers.ObjectAt(index));
  SettingsChanged();
}

// Follows the lookup order of DoGetPaperName, but from the device's default code and form name, so
// a paper chosen with DoSetPaperName does not change the answer.
std::string TWinPrinter::DoGetDefaultPaperName() {
  const TPrinterDevice* device = Device();
  if (device == nullptr) return {};
  const CodeList& papers = PaperSize().SupportedPaperList();
  for (const auto& paper : papers) {
    if (paper.object == device->DefaultPaper) return paper.name;
  }
  const int form = papers.IndexOf(device->FormName);
  if (form >= 0) return papers.Name(form);
  return papers.Empty() ? std::string() : papers.Name(0);
}

namespace {

// The first entry with the code wins. An unknown code gives an empty name, without the fallback to
// the first entry that papers have.
std::string NameOfCode(const CodeList& list, int code) {
  for (const auto& entry : list) {
    if (entry.object == code) return entry.name;
  }
  return {};
}

}  // namespace

void TWinPrinter::DoSetBinName(const std::string& name) {
  DEVMODEW* devmode = DevMode();
  if (devmode == nullptr) throw EPrinter("DoSetBinName error : unable to get current DevMode");
  const CodeList& bins = SupportedBins();
  const int index = bins.IndexOf(name);
  // A name that is not in the list is left to the base class, before this method touches the
  // DEVMODE or the device context.
  if (index < 0) return TPrinter::DoSetBinName(name);
  SettingsChanging();
  devmode->dmDefaultSource = static_cast<short>(bins.ObjectAt(index));
}

std::string TWinPrinter::DoGetBinName() {
  const DEVMODEW* devmode = DevMode();
  return devmode == nullptr ? std::string() : NameOfCode(SupportedBins(), devmode->dmDefaultSource);
}

std::string TWinPrinter::DoGetDefaultBinName() {
  const TPrinterDevice* device = Device();
  return device == nullptr ? std::string() : NameOfCode(SupportedBins(), device->DefaultBin);
}

void TWinPrinter::DoSetMediaTypeName(const std::string& name) {
  DEVMODEW* devmode = DevMode();
  if (devmode == nullptr) throw EPrinter("DoSetMediaTypeName error : unable to get current DevMode");
  const CodeList& types = SupportedMediaTypes();
  const int index = types.IndexOf(name);
  if (index < 0) return TPrinter::DoSetMediaTypeName(name);
  SettingsChanging();
  devmode->dmMediaType = static_cast<DWORD>(types.ObjectAt(index));
}

std::string TWinPrinter::DoGetMediaTypeName() {
  const DEVMODEW* devmode = DevMode();
  return devmode == nullptr ? std::string()
                            : NameOfCode(SupportedMediaTypes(), static_cast<int>(devmode->dmMediaType));
}

TDuplexMode TWinPrinter::DuplexMode(int16_t duplex) {
  return DuplexModeOf(duplex, DoGetOrientation() == TPrinterOrientation::Landscape);
}

TDuplexMode TWinPrinter::DoGetDefaultDuplex() {
  const TPrinterDevice* device = Device();
  // Without a device the code is 0, which is none of the DMDUP values (1 to 3).
  return DuplexMode(device == nullptr ? 0 : device->DefaultDuplex);
}

TDuplexMode TWinPrinter::DoGetDuplex() {
  const DEVMODEW* devmode = DevMode();
  return DuplexMode(devmode == nullptr ? 0 : devmode->dmDuplex);
}

void TWinPrinter::DoSetDuplex(TDuplexMode mode) {
  // The default is resolved to the device's own mode first, since the DEVMODE stores a concrete
  // duplex code.
  if (mode == TDuplexMode::PrinterDefault) mode = DoGetDefaultDuplex();
  DEVMODEW* devmode = DevMode();
  if (devmode == nullptr) return;
  SettingsChanging();
  // The code is worked out for the orientation set at this moment. DoSetOrientation leaves
  // dmDuplex as it is, so the orientation has to be set before the duplex mode.
  devmode->dmDuplex = DuplexCodeOf(mode, DoGetOrientation() == TPrinterOrientation::Landscape);
  SettingsChanged();
}

}  // namespace korvalen::printer
