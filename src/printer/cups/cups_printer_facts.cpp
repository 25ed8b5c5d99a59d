// TCupsPrinter: facts about the selected destination for the printers report. What only an administrator
// changes (port, sharing, kind) comes from the destination as read at its selection; the state is asked for
// afresh each time.
#include <cstdlib>
#include <string_view>

#include "printer/cups/cups_printer.h"
#include "printer/cups/cups_printer_status.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {

// Status bits in the layout the printers report has always used.
constexpr unsigned kStatusPaused = 0x00000001;
constexpr unsigned kStatusError = 0x00000002;
constexpr unsigned kStatusPaperJam = 0x00000008;
constexpr unsigned kStatusPaperOut = 0x00000010;
constexpr unsigned kStatusOffline = 0x00000080;
constexpr unsigned kStatusPrinting = 0x00000400;
constexpr unsigned kStatusNoToner = 0x00040000;
constexpr unsigned kStatusDoorOpen = 0x00400000;

// Parses the option as the decimal text of a bit mask that callers test against the CUPS_PRINTER_
// flags. Text that does not start with a number gives 0, which means no flag is set.
unsigned PrinterTypeBits(const cups_dest_t* dest) {
  return static_cast<unsigned>(std::strtoul(DestOption(dest, "printer-type").c_str(), nullptr, 10));
}

// Looks for a substring in the comma-joined keywords, so "offline" also matches "offline-report"
// and "media-empty" matches "media-empty-warning".
bool HasReason(const CupsPrinterStatus& status, std::string_view reason) {
  return status.reasons.find(reason) != std::string::npos;
}

// Backends that hear back from the device, so its state and answers reach cupsd. socket, lpd, parallel,
// serial and file devices only send.
bool TalksBothWays(const std::string& device_uri) {
  // Without a colon, find returns npos and the whole string becomes the scheme. The comparison
  // below is exact, which is why "ipp" and "ipps" each need an entry.
  const std::string scheme = device_uri.substr(0, device_uri.find(':'));
  for (const char* bidirectional :
       {"ipp", "ipps", "http", "https", "usb", "dnssd", "implicitclass", "driverless"}) {
    if (scheme == bidirectional) return true;
  }
  return false;
}

}  // namespace

// Goes through Handle, which selects the destination again if it was dropped, and rewords a
// failure with the caller's pattern. The pointer belongs to dest_ and dies with the next selection
// or list reset, so callers must not keep it.
const cups_dest_t* TCupsPrinter::Snapshot(const char* pattern) {
  try {
    return Handle();
  } catch (const EPrinter& error) {
    throw EPrinter(FillMessage(pattern, error.what()));
  }
}

CupsPrinterStatus TCupsPrinter::Status(const char* pattern) {
  const cups_dest_t* dest = Snapshot(pattern);
  CupsPrinterStatus status = QueryPrinterStatus(dest, dest->name);
  // A missing queue and a failed query both raise here, so callers only ever see the fields of an
  // answered query.
  if (status.outcome != CupsPrinterStatus::Outcome::kFound)
    throw EPrinter(FillMessage(pattern, status.error));
  return status;
}

TPrinterType TCupsPrinter::GetPrinterType() {
  return (PrinterTypeBits(Snapshot("GetPrinterType failed : %s")) & CUPS_PRINTER_REMOTE)
             ? TPrinterType::Network
             : TPrinterType::Local;
}

bool TCupsPrinter::GetShared() {
  // The flag is a negative one: a queue counts as shared unless the bit is set.
  return (PrinterTypeBits(Snapshot("GetShared failed : %s")) & CUPS_PRINTER_NOT_SHARED) == 0;
}

bool TCupsPrinter::GetIsConnected() {
  const CupsPrinterStatus status = Status("GetIsConnected failed : %s");
  // All three must hold, so a paused queue or one that refuses jobs counts as not connected even
  // if its device answers.
  return status.state != kIppStateStopped && status.accepting && !HasReason(status, "offline");
}

bool TCupsPrinter::GetIsBidi() {
  return TalksBothWays(DestOption(Snapshot("GetIsBidi failed : %s"), "device-uri"));
}

bool TCupsPrinter::GetIsRaw() {
  return DestOption(Snapshot("GetIsRaw failed : %s"), "printer-make-and-model") == "Local Raw Printer";
}

bool TCupsPrinter::GetIsFax() {
  return (PrinterTypeBits(Snapshot("GetIsFax failed : %s")) & CUPS_PRINTER_FAX) != 0;
}

std::string TCupsPrinter::GetPort() {
  return DestOption(Snapshot("GetPort failed : %s"), "device-uri");
}

// Collects bits independently, so several can be set at once: a stopped queue with
// "media-empty-error,offline-report" gives 0x01 | 0x80 | 0x10 | 0x02 = 0x93. A failed query gives
// 0, the same as an idle printer with no reasons.
unsigned TCupsPrinter::GetStatus() {
  try {
    const CupsPrinterStatus status = Status("%s");
    unsigned bits = 0;
    if (status.state == kIppStateStopped) bits |= kStatusPaused;
    if (status.state == kIppStateProcessing) bits |= kStatusPrinting;
    if (HasReason(status, "offline")) bits |= kStatusOffline;
    if (HasReason(status, "media-jam")) bits |= kStatusPaperJam;
    if (HasReason(status, "media-empty") || HasReason(status, "media-needed")) bits |= kStatusPaperOut;
    if (HasReason(status, "toner-empty")) bits |= kStatusNoToner;
    if (HasReason(status, "door-open")) bits |= kStatusDoorOpen;
    // Matches the severity suffix that IPP allows on any reason keyword, so it comes on top of the
    // specific bit.
    if (HasReason(status, "-error")) bits |= kStatusError;
    return bits;
  } catch (const EPrinter&) {
    return 0;
  }
}

TPrinterState TCupsPrinter::GetPrinterState() {
  switch (Status("GetPrinterState failed : %s").state) {
    case kIppStateIdle:
      return TPrinterState::Ready;
    case kIppStateProcessing:
      return TPrinterState::Printing;
    case kIppStateStopped:
      return TPrinterState::Stopped;
    default:
      return TPrinterState::NotDefined;
  }
}

// Looks at the state alone, not at whether the queue accepts jobs, and lets the EPrinter of a
// failed query through.
bool TCupsPrinter::GetCanPrint() {
  return GetPrinterState() != TPrinterState::Stopped;
}

std::string TCupsPrinter::GetManufacturer() {
  try {
    return Capabilities("%d %s").manufacturer;
  } catch (const EPrinter&) {
    return {};
  }
}

bool TCupsPrinter::SupportsDuplex() {
  // Checked first because Capabilities raises when no destination can be opened.
  if (PrinterIndex() < 0) return false;
  return Capabilities("Invalid printer (Error:%d, %s)").duplex;
}

}  // namespace korvalen::printer
