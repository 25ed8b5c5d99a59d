/*
 * Keeps the printer list and the selection in step and passes job settings on to the backend's
 * virtual operations. The list is read on first use, and reading it also selects the first
 * printer; selection in turn reads the list, so the two call each other and rely on the
 * PrintersValid flag to end the recursion. Fonts, papers and trays are fetched on demand, and
 * copies, trays and media types cannot be changed while a job prints.
 */
#include "printer/printer.h"

#include "printer/debug_log.h"
#include "printer/paper_size.h"
#include "printer/printer_canvas.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {
constexpr const char* kDefaultPrinterName = "*";
}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  Shutdown();
}

// The backend's destructor gets here first, and the later call from ~TPrinter then returns at
// once, when the overrides are already gone.
void TPrinter::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // Printers() stops enumerating once this is set, so cleanup cannot fetch a new list from the
  // spooler.
  AddFlag(TPrinterFlag::Destroying);
  DoDestroy();
}

void TPrinter::DoDestroy() {
  if (Printing()) Abort();
  bins_.reset();
  canvas_.reset();
  paper_size_.reset();
  if (printers_) {
    DoResetPrintersList();
    printers_.reset();
  }
  if (fonts_) {
    DoResetFontsList();
    fonts_.reset();
  }
}

const PrinterList& TPrinter::Printers() {
  if (!printers_) printers_ = std::make_unique<PrinterList>();
  if (HasFlag(TPrinterFlag::Destroying) || HasFlag(TPrinterFlag::PrintersValid)) return *printers_;
  // Set before the list is read, because DefaultSelection below calls Printers() again, which
  // would otherwise enumerate without end.
  AddFlag(TPrinterFlag::PrintersValid);
  try {
    DoEnumPrinters(*printers_);
  } catch (...) {
    // A list that could not be read is not an empty list: the next use must ask the spooler again.
    RemoveFlag(TPrinterFlag::PrintersValid);
    printers_->Clear();
    throw;
  }
  if (!printers_->Empty()) DefaultSelection();
  DoInitialization();
  return *printers_;
}

void TPrinter::DefaultSelection() {
  if (printer_index_ < 0 && !Printers().Empty()) SetPrinterIndex(0);
}

int TPrinter::PrinterIndex() {
  int index = printer_index_;
  if (index < 0 && !Printers().Empty()) index = 0;
  return index;
}

void TPrinter::SetPrinterIndex(int index) {
  if (index == printer_index_) return;
  CheckPrinting(false);
  const PrinterList& list = Printers();
  if (list.Empty()) throw EPrinter("No printers defined!");
  std::string name;
  if (index == -1) {
    name = kDefaultPrinterName;
  } else if (index >= 0 && index < list.Count()) {
    name = list.Name(index);
  } else {
    throw EPrinter("Printer index out of range!");
  }
  SetPrinter(name);
  // Fonts belong to a printer, so emptying the list makes Fonts() ask the newly selected one.
  DoResetFontsList();
}

std::string TPrinter::PrinterName() {
  const int index = PrinterIndex();
  return index < 0 ? std::string() : Printers().Name(index);
}

void TPrinter::SetPrinter(const std::string& name) {
  if (name == kDefaultPrinterName) {
    const int remembered = printer_index_;
    // Cleared so that Refresh does not select the old printer again; the new list's first entry is
    // the default.
    printer_index_ = -1;
    Refresh();
    const PrinterList& list = Printers();
    if (!list.Empty()) {
      // The default must open at position 0; any other answer puts the earlier position back, if
      // the new list still reaches that far, and raises.
      if (DoSetPrinter(list.Name(0)) != 0) {
        if (remembered >= 0 && remembered < list.Count())
          printer_index_ = DoSetPrinter(list.Name(remembered));
        throw EPrinter("Unable to set default printer!");
      }
      printer_index_ = 0;
    }
  } else {
    const PrinterList& list = Printers();
    if (!list.Empty() && !name.empty() && list.IndexOf(name) != printer_index_) {
      const int index = DoSetPrinter(name);
      if (index < 0) throw EPrinter(FillMessage("Printer \"%s\" doesn't exist.", name));
      printer_index_ = index;
    }
  }
  PrinterSelected();
}

void TPrinter::Refresh() {
  CheckPrinting(false);
  // Copied, because the list that owns the name is dropped below.
  const std::string remembered = printer_index_ >= 0 ? Printers().Name(printer_index_) : std::string();
  if (printers_) {
    DoResetPrintersList();
    printers_.reset();
  }
  if (fonts_) {
    DoResetFontsList();
    fonts_.reset();
  }
  Printers();
  // Forces the printer to be opened again from the new list: if it sits at position 2 as before,
  // SetPrinter would find 2 equal to 2 and skip DoSetPrinter.
  printer_index_ = -1;
  if (!remembered.empty()) SetPrinter(remembered);
}

void TPrinter::DoResetPrintersList() {
  RemoveFlag(TPrinterFlag::PrintersValid);
}

void TPrinter::DoResetFontsList() {
  if (fonts_) fonts_->Clear();
}

const CodeList& TPrinter::Fonts() {
  if (!fonts_) fonts_ = std::make_unique<CodeList>();
  if (fonts_->Empty()) DoEnumFonts(*fonts_);
  return *fonts_;
}

int TPrinter::Copies() {
  const int copies = DoGetCopies();
  return copies <= 0 ? 1 : copies;
}

void TPrinter::SetCopies(int count) {
  CheckPrinting(false);
  if (Printers().Empty()) throw EPrinter("No printers found.");
  DoSetCopies(count < 1 ? 1 : count);
}

void TPrinter::TakeDialogSettings(std::span<const std::byte> settings) {
  CheckPrinting(false);
  if (!settings.empty() && !Printers().Empty()) DoTakeDialogSettings(settings);
}

int TPrinter::PageWidth() {
  // Checked first, because the built-in papers could otherwise give a width with no printer
  // installed.
  if (Printers().Empty()) return 0;
  return PaperSize().PaperRect().WorkRect.Width();
}

int TPrinter::PageHeight() {
  if (Printers().Empty()) return 0;
  return PaperSize().PaperRect().WorkRect.Height();
}

TPaperSize& TPrinter::PaperSize() {
  if (!paper_size_) paper_size_ = std::make_unique<TPaperSize>(this);
  return *paper_size_;
}

void TPrinter::SetBinName(const std::string& name) {
  CheckPrinting(false);
  DoSetBinName(name);
}

void TPrinter::SetMediaTypeName(const std::string& name) {
  CheckPrinting(false);
  DoSetMediaTypeName(name);
}

const CodeList& TPrinter::SupportedBins() {
  if (!bins_) bins_ = std::make_unique<CodeList>();
  DoEnumBins(*bins_);
  return *bins_;
}

const CodeList& TPrinter::SupportedMediaTypes() {
  if (!media_types_) media_types_ = std::make_unique<CodeList>();
  DoEnumMediaTypes(*media_types_);
  return *media_types_;
}

void TPrinter::DoSetBinName(const std::string& name) {
  if (!SupportedBins().Empty()) DebugLog(FillMessage("Warning: bin %s is not allowed", name));
}

void TPrinter::DoSetMediaTypeName(const std::string& name) {
  if (!SupportedMediaTypes().Empty()) DebugLog(FillMessage("Warning: media type %s is not allowed", name));
}

void TPrinter::CheckPrinting(bool printing) const {
  // The argument is the state the caller needs: CheckPrinting(false) raises while a job runs.
  if (Printing() == printing) return;
  throw EPrinter(printing ? "Printer is not printing" : "Printer is printing");
}

void TPrinter::CheckRawMode(bool on, const std::string& message) const {
  if (RawMode() == on) return;
  if (!message.empty()) throw EPrinter(message);
  throw EPrinter(on ? "Printer is not in Raw Mode" : "Printer is in Raw Mode");
}

}  // namespace korvalen::printer
