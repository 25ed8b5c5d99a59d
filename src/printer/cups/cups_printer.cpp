// TCupsPrinter: the printer list, selection and the job settings of the selected destination.
#include "printer/cups/cups_printer.h"

#include <cstdio>

#include "printer/cups/cups_dev_mode.h"
#include "printer/printer_error.h"
#include "printer/printer_instance.h"

namespace korvalen::printer {

namespace {

std::string FormatError(const char* pattern, int number, const std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d", number);
  std::string message = pattern;
  if (auto at = message.find("%d"); at != std::string::npos) message.replace(at, 2, buffer);
  return FillMessage(message, text);
}

}  // namespace

std::unique_ptr<TPrinter> MakeSpoolerPrinter() {
  return std::make_unique<TCupsPrinter>();
}

TCupsPrinter::TCupsPrinter() = default;

TCupsPrinter::~TCupsPrinter() {
  try {
    Shutdown();
  } catch (...) {
    // Teardown at exit has nobody left to tell; the job was cancelled by its owner.
  }
}

void TCupsPrinter::DoDestroy() {
  if (Printing()) Abort();
  ReleaseDocument();
  job_.reset();
  DoResetPrintersList();
  dest_.reset();
  TPrinter::DoDestroy();
}

void TCupsPrinter::DoEnumPrinters(PrinterList& list) {
  cups_dest_t* raw = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &raw);
  CupsDestArray dests(count, raw);
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    throw EPrinter("Unable to list the printers: " + LastCupsError());
  }
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    if (dest.instance != nullptr) continue;  // instances are saved option sets, not printers
    auto device = std::make_unique<TPrinterDevice>();
    device->Name = dest.name;
    device->Driver = DestOption(&dest, "printer-make-and-model");
    device->Device = dest.name;
    device->Port = DestOption(&dest, "device-uri");
    device->DefaultPaper = DestOption(&dest, "media");
    device->DefaultBin = DestOption(&dest, "InputSlot");
    device->DefaultDuplex = DuplexFromSides(DestOption(&dest, "sides"));
    if (dest.is_default) {
      list.Insert(0, dest.name, std::move(device));
    } else {
      list.Add(dest.name, std::move(device));
    }
  }
}

void TCupsPrinter::DoResetPrintersList() {
  dest_.reset();
  capabilities_.reset();
  devmode_.reset();
  stored_defaults_.reset();
  TPrinter::DoResetPrintersList();
}

int TCupsPrinter::DoSetPrinter(const std::string& name) {
  const PrinterList& list = Printers();
  const int position = list.IndexOf(name);
  if (position < 0) return -1;
  dest_.reset();
  capabilities_.reset();
  devmode_.reset();
  stored_defaults_.reset();
  if (HasFlag(TPrinterFlag::Destroying)) return position;
  // Opening reads the destination afresh, with the user's saved options merged in: the settings of every
  // selection start from what is saved now.
  dest_.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, list.Name(position).c_str(), nullptr));
  if (!dest_) {
    // libcups says "not found" for an unreachable scheduler too: ask cupsd itself which it is.
    const CupsPrinterStatus status = QueryPrinterStatus(nullptr, list.Name(position));
    if (status.outcome == CupsPrinterStatus::Outcome::kMissing) return -1;
    throw EPrinter(
        FillMessage("OpenPrinter exception : %s", status.error.empty() ? LastCupsError() : status.error));
  }
  return position;
}

cups_dest_t* TCupsPrinter::Handle() {
  if (!dest_ && !Printers().Empty() && PrinterIndex() >= 0) DoSetPrinter(PrinterName());
  if (!dest_) throw EPrinter("Printer handle not defined");
  return dest_.get();
}

const TCupsCapabilities& TCupsPrinter::Capabilities(const char* pattern) {
  cups_dest_t* dest = Handle();
  if (!capabilities_) {
    try {
      capabilities_ = ReadCupsCapabilities(dest);
    } catch (const CupsCapabilityError& error) {
      throw EPrinter(FormatError(pattern, error.status, error.text));
    }
  }
  return *capabilities_;
}

TDevMode* TCupsPrinter::DevMode() {
  if (devmode_) return &*devmode_;
  if (Printers().Empty()) return nullptr;
  try {
    const TCupsCapabilities& caps = Capabilities("%d %s");
    devmode_ = DevModeFromOptions(dest_.get(), caps);
    stored_defaults_ = devmode_;
  } catch (const EPrinter&) {
    return nullptr;  // a printer whose settings cannot be read behaves as one without settings
  }
  return &*devmode_;
}

const TDevMode* TCupsPrinter::StoredDefaults() {
  return DevMode() ? &*stored_defaults_ : nullptr;
}

void TCupsPrinter::DoEnumPapers(CodeList& list) {
  if (Printers().Empty()) return;  // no printer: the built-in papers serve
  const TCupsCapabilities& caps = Capabilities("DoEnumPapers<DC_PAPERNAMES> error : %d, (%s)");
  for (size_t i = 0; i < caps.papers.size(); ++i) list.Add(caps.papers[i].name, static_cast<int>(i) + 1);
}

void TCupsPrinter::DoEnumBins(CodeList& list) {
  list.Clear();
  if (Printers().Empty()) return;
  const TCupsCapabilities& caps = Capabilities("DoEnumBins<DC_BINNAMES> error : %d, (%s)");
  for (size_t i = 0; i < caps.bins.size(); ++i) list.Add(caps.bins[i].name, static_cast<int>(i) + 1);
}

void TCupsPrinter::DoEnumMediaTypes(CodeList& list) {
  list.Clear();
  try {
    const TCupsCapabilities& caps = Capabilities("%d %s");
    for (size_t i = 0; i < caps.media_types.size(); ++i)
      list.Add(caps.media_types[i].name, static_cast<int>(i) + 1);
  } catch (const EPrinter&) {
    // Media types are optional: a printer that cannot list them offers none.
  }
}

}  // namespace korvalen::printer
