// TCupsPrinter: the working copy of the selected destination's job settings, and the sheet and resolution
// that the canvas draws with.
#include <cmath>

#include "printer/cups/cups_printer.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {

// There are 2540 hundredths of a millimetre in an inch: a width of 21000 at 600 dpi is 4960.6,
// rounded to 4961 pixels. Multiplying as double keeps large sheets at high resolutions from
// overflowing int.
int32_t HundredthsMmToPixels(int hundredths, int dpi) {
  return static_cast<int32_t>(std::lround(static_cast<double>(hundredths) * dpi / 2540.0));
}

}  // namespace

int TCupsPrinter::DoGetCopies() {
  const TDevMode* devmode = DevMode();
  // A count of 0 means unset and reads as one copy, as does a printer without readable settings.
  return devmode && devmode->dmCopies != 0 ? devmode->dmCopies : 1;
}

void TCupsPrinter::DoSetCopies(int count) {
  TDevMode* devmode = DevMode();
  // The field has 16 bits, so 40000 is stored as 32767 instead of wrapping to a negative number.
  // Zero and negative counts leave the setting alone.
  if (count > 0 && devmode) devmode->dmCopies = static_cast<int16_t>(count > 32767 ? 32767 : count);
}

TPrinterOrientation TCupsPrinter::DoGetOrientation() {
  const TDevMode* devmode = DevMode();
  return devmode && devmode->dmOrientation == DMORIENT_LANDSCAPE ? TPrinterOrientation::Landscape
                                                                 : TPrinterOrientation::Portrait;
}

void TCupsPrinter::DoSetOrientation(TPrinterOrientation orientation) {
  // The settings know only the shape of the page; the reversed orientations print as their plain ones.
  if (TDevMode* devmode = DevMode())
    devmode->dmOrientation = IsLandscape(orientation) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// The paper code is a 1-based position in capabilities_->papers, the numbering DoEnumPapers hands
// out. With three papers, code 2 gives papers[1], while 0 or 7 falls back to the first paper.
std::string TCupsPrinter::DoGetPaperName() {
  const TDevMode* devmode = DevMode();
  if (!devmode || !capabilities_ || capabilities_->papers.empty()) return {};
  const auto& papers = capabilities_->papers;
  const int code = devmode->dmPaperSize;
  if (code >= 1 && code <= static_cast<int>(papers.size())) return papers[static_cast<size_t>(code - 1)].name;
  return papers.front().name;
}

std::string TCupsPrinter::DoGetDefaultPaperName() {
  if (Printers().Empty()) return {};
  // These are the settings as first read for this selection; changes made through the setters
  // touch only devmode_. A non-null result implies that capabilities_ is filled, because DevMode
  // reads it first and both are reset together.
  const TDevMode* defaults = StoredDefaults();
  if (!defaults || capabilities_->papers.empty()) return {};
  const auto& papers = capabilities_->papers;
  const int code = defaults->dmPaperSize;
  if (code >= 1 && code <= static_cast<int>(papers.size())) return papers[static_cast<size_t>(code - 1)].name;
  return papers.front().name;
}

// An unknown name leaves the current paper in place without an error, unlike the bin and media
// type setters, which pass it on to TPrinter.
void TCupsPrinter::DoSetPaperName(const std::string& name) {
  TDevMode* devmode = DevMode();
  if (!devmode) return;
  const auto& papers = capabilities_->papers;
  for (size_t i = 0; i < papers.size(); ++i) {
    if (!SameText(papers[i].name, name)) continue;
    devmode->dmFields |= DM_PAPERSIZE;
    // Explicit dimensions are cleared so that the paper code alone describes the sheet.
    devmode->dmPaperLength = 0;
    devmode->dmPaperWidth = 0;
    devmode->dmPaperSize = static_cast<int16_t>(i + 1);
    return;
  }
}

void TCupsPrinter::DoSetBinName(const std::string& name) {
  TDevMode* devmode = DevMode();
  // Missing settings raise here, whereas the paper, copies, orientation and duplex setters ignore
  // the call.
  if (!devmode) throw EPrinter("DoSetBinName error : unable to get current DevMode");
  const auto& bins = capabilities_->bins;
  for (size_t i = 0; i < bins.size(); ++i) {
    if (!SameText(bins[i].name, name)) continue;
    devmode->dmDefaultSource = static_cast<int16_t>(i + 1);
    return;
  }
  TPrinter::DoSetBinName(name);
}

std::string TCupsPrinter::DoGetBinName() {
  const TDevMode* devmode = DevMode();
  if (!devmode) return {};
  const auto& bins = capabilities_->bins;
  const int code = devmode->dmDefaultSource;
  // A code outside the list gives an empty name; unlike papers, bins have no fallback to the first
  // entry.
  return code >= 1 && code <= static_cast<int>(bins.size()) ? bins[static_cast<size_t>(code - 1)].name : "";
}

std::string TCupsPrinter::DoGetDefaultBinName() {
  if (Printers().Empty()) return {};
  const TDevMode* defaults = StoredDefaults();
  if (!defaults) return {};
  const auto& bins = capabilities_->bins;
  const int code = defaults->dmDefaultSource;
  return code >= 1 && code <= static_cast<int>(bins.size()) ? bins[static_cast<size_t>(code - 1)].name : "";
}

void TCupsPrinter::DoSetMediaTypeName(const std::string& name) {
  TDevMode* devmode = DevMode();
  if (!devmode) throw EPrinter("DoSetMediaTypeName error : unable to get current DevMode");
  const auto& types = capabilities_->media_types;
  for (size_t i = 0; i < types.size(); ++i) {
    if (!SameText(types[i].name, name)) continue;
    // Stores the 1-based position that DoGetMediaTypeName turns back into a name, which leaves 0
    // to mean no listed type.
    devmode->dmMediaType = static_cast<uint32_t>(i + 1);
    return;
  }
  TPrinter::DoSetMediaTypeName(name);
}

std::string TCupsPrinter::DoGetMediaTypeName() {
  const TDevMode* devmode = DevMode();
  if (!devmode) return {};
  const auto& types = capabilities_->media_types;
  const auto code = static_cast<size_t>(devmode->dmMediaType);
  return code >= 1 && code <= types.size() ? types[code - 1].name : "";
}

// The mode depends on both the duplex code and whether the page is landscape. The orientation is
// that of the working copy, even when DoGetDefaultDuplex passes a saved code, so turning the page
// can change the reported default.
TDuplexMode TCupsPrinter::DuplexMode(int duplex) {
  return DuplexModeOf(duplex, DoGetOrientation() == TPrinterOrientation::Landscape);
}

TDuplexMode TCupsPrinter::DoGetDefaultDuplex() {
  const TDevMode* defaults = StoredDefaults();
  return DuplexMode(defaults ? defaults->dmDuplex : 0);
}

TDuplexMode TCupsPrinter::DoGetDuplex() {
  const TDevMode* devmode = DevMode();
  return DuplexMode(devmode ? devmode->dmDuplex : 0);
}

void TCupsPrinter::DoSetDuplex(TDuplexMode mode) {
  // Resolved to a concrete mode first, since the conversion to a code below needs one. Reading the
  // default and writing the code use the same current orientation.
  if (mode == TDuplexMode::PrinterDefault) mode = DoGetDefaultDuplex();
  TDevMode* devmode = DevMode();
  if (!devmode) return;
  devmode->dmDuplex = DuplexCodeOf(mode, DoGetOrientation() == TPrinterOrientation::Landscape);
}

int TCupsPrinter::GetXDPI() {
  // Without a printer, and for raw documents, a pixel equals a point, and no capabilities are
  // requested.
  if (Printers().Empty() || RawMode()) return 72;
  return Capabilities("Invalid printer (Error:%d, %s)").xdpi;
}

int TCupsPrinter::GetYDPI() {
  if (Printers().Empty() || RawMode()) return 72;
  return Capabilities("Invalid printer (Error:%d, %s)").ydpi;
}

// Returns -1 when there is no sheet to measure, otherwise 1. An unknown paper name also returns 1
// and leaves rect untouched, so the caller should initialise it.
int TCupsPrinter::DoGetPaperRect(const std::string& name, TPaperRect& rect) {
  if (Printers().Empty() || RawMode()) return -1;
  const TCupsCapabilities& caps = Capabilities("Invalid printer (Error:%d, %s)");
  for (const auto& paper : caps.papers) {
    if (!SameText(paper.name, name)) continue;
    const int32_t width = HundredthsMmToPixels(paper.width, caps.xdpi);
    const int32_t height = HundredthsMmToPixels(paper.length, caps.ydpi);
    TPaperRect portrait;
    portrait.PhysicalRect = {0, 0, width, height};
    // Left and top margins are positions, while right and bottom ones are taken off the far edges:
    // at 600 dpi a right margin of 500 is 118 pixels, so a sheet 4961 wide ends its work area at
    // 4843.
    portrait.WorkRect = {HundredthsMmToPixels(paper.left, caps.xdpi),
                         HundredthsMmToPixels(paper.top, caps.ydpi),
                         width - HundredthsMmToPixels(paper.right, caps.xdpi),
                         height - HundredthsMmToPixels(paper.bottom, caps.ydpi)};
    // Sizes and margins are worked out upright, each with the resolution of its own axis, and only
    // then turned as a whole.
    rect = IsLandscape(DoGetOrientation()) ? TurnedForLandscape(portrait) : portrait;
    break;
  }
  return 1;
}

}  // namespace korvalen::printer
