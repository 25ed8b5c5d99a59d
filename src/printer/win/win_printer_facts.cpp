// TWinPrinter: what the spooler says about the selected printer, for the printer reports.
#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "printer/printer_error.h"
#include "printer/win/win_printer.h"

namespace korvalen::printer {

// Answers questions about the selected printer by asking the spooler or the driver afresh on each
// call; nothing is cached here. Most answers start from Handle(), which reopens the printer if
// needed, and read an information structure whose strings lie in the same buffer, so the buffer
// must outlive their use. PrinterInfo2 turns a failed query into an EPrinter with the caller's
// message, while GetStatus and GetManufacturer give a neutral value when a query fails.
// GetCanPrint builds on GetPrinterState, and GetCanRenderCopies asks the driver with the job
// settings in hand.
SpoolerBuffer TWinPrinter::PrinterInfo2(const char* pattern) {
  SpoolerBuffer info = GetPrinterInfo(Handle(), 2);
  if (info.empty()) throw EPrinter(FillMessage(pattern, platform::LastErrorText()));
  return info;
}

TPrinterType TWinPrinter::GetPrinterType() {
  SpoolerBuffer info = GetPrinterInfo(Handle(), 4);
  if (info.empty()) throw EPrinter(FillMessage("GetPrinterType failed : %s", platform::LastErrorText()));
  return (InfoOf<PRINTER_INFO_4W>(info)->Attributes & PRINTER_ATTRIBUTE_NETWORK) != 0 ? TPrinterType::Network
                                                                                      : TPrinterType::Local;
}

namespace {

// Needs a non-empty level-2 buffer, which PrinterInfo2 guarantees by throwing otherwise.
bool HasAttribute(SpoolerBuffer info, DWORD attribute) {
  return (InfoOf<PRINTER_INFO_2W>(info)->Attributes & attribute) != 0;
}

}  // namespace

bool TWinPrinter::GetShared() {
  return HasAttribute(PrinterInfo2("GetShared failed : %s"), PRINTER_ATTRIBUTE_SHARED);
}

bool TWinPrinter::GetIsConnected() {
  SpoolerBuffer buffer = PrinterInfo2("GetIsConnected failed : %s");
  const PRINTER_INFO_2W& info = *InfoOf<PRINTER_INFO_2W>(buffer);
  // Two sources must agree: the attribute says the queue is set to work offline, the status bits
  // say what is reported of the device.
  return (info.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0 &&
         (info.Status & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE)) == 0;
}

bool TWinPrinter::GetIsBidi() {
  return HasAttribute(PrinterInfo2("GetIsBidi failed : %s"), PRINTER_ATTRIBUTE_ENABLE_BIDI);
}

bool TWinPrinter::GetIsRaw() {
  return HasAttribute(PrinterInfo2("GetIsRaw failed : %s"), PRINTER_ATTRIBUTE_RAW_ONLY);
}

bool TWinPrinter::GetIsFax() {
  return HasAttribute(PrinterInfo2("GetIsFax failed : %s"), PRINTER_ATTRIBUTE_FAX);
}

std::string TWinPrinter::GetPort() {
  SpoolerBuffer info = PrinterInfo2("GetPort failed : %s");
  return TextOf(InfoOf<PRINTER_INFO_2W>(info)->pPortName);
}

// Never raises EPrinter: a failed query gives 0, the same value as a printer with nothing to
// report.
unsigned TWinPrinter::GetStatus() {
  try {
    SpoolerBuffer info = GetPrinterInfo(Handle(), 2);
    return info.empty() ? 0 : InfoOf<PRINTER_INFO_2W>(info)->Status;
  } catch (const EPrinter&) {
    return 0;
  }
}

TPrinterState TWinPrinter::GetPrinterState() {
  SpoolerBuffer buffer = PrinterInfo2("GetPrinterState failed : %s");
  const PRINTER_INFO_2W& info = *InfoOf<PRINTER_INFO_2W>(buffer);
  // The status is matched as a whole value, not bit by bit, so two flags set together take the
  // default branch.
  switch (info.Status) {
    case 0:
      // With no status flag set the queue decides: two waiting jobs give Printing, none gives
      // Ready.
      return info.cJobs > 0 ? TPrinterState::Printing : TPrinterState::Ready;
    case PRINTER_STATUS_PAUSED:
    case PRINTER_STATUS_ERROR:
    case PRINTER_STATUS_PAPER_JAM:
    case PRINTER_STATUS_PAPER_OUT:
    case PRINTER_STATUS_PAPER_PROBLEM:
    case PRINTER_STATUS_NO_TONER:
    case PRINTER_STATUS_PAGE_PUNT:
    case PRINTER_STATUS_USER_INTERVENTION:
    case PRINTER_STATUS_OUT_OF_MEMORY:
    case PRINTER_STATUS_DOOR_OPEN:
      return TPrinterState::Stopped;
    case PRINTER_STATUS_PENDING_DELETION:
    case PRINTER_STATUS_IO_ACTIVE:
    case PRINTER_STATUS_PRINTING:
    case PRINTER_STATUS_WAITING:
    case PRINTER_STATUS_PROCESSING:
    case PRINTER_STATUS_INITIALIZING:
    case PRINTER_STATUS_WARMING_UP:
      return TPrinterState::Printing;
    default:
      return TPrinterState::NotDefined;
  }
}

// Printing and NotDefined count as able to print. A failed query still raises EPrinter from
// GetPrinterState.
bool TWinPrinter::GetCanPrint() {
  return GetPrinterState() != TPrinterState::Stopped;
}

bool TWinPrinter::GetCanRenderCopies() {
  const TPrinterDevice* device = Device();
  if (device == nullptr) return true;
  const std::wstring name = platform::Widen(device->Name);
  const std::wstring port = platform::Widen(device->Port);
  // The driver answers with the highest copy count it can make, so 1 means no copies of its own,
  // and the -1 of a failure counts as no too.
  return ::DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_COPIES, nullptr, DevMode()) > 1;
}

std::string TWinPrinter::GetManufacturer() {
  const HANDLE printer = Handle();
  DWORD needed = 0;
  ::GetPrinterDriverW(printer, nullptr, 6, nullptr, 0, &needed);
  if (needed == 0) return {};
  SpoolerBuffer buffer((needed + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(std::max_align_t));
  if (!::GetPrinterDriverW(printer, nullptr, 6, reinterpret_cast<BYTE*>(buffer.data()), size, &needed))
    return {};
  return TextOf(InfoOf<DRIVER_INFO_6W>(buffer)->pszMfgName);
}

}  // namespace korvalen::printer
