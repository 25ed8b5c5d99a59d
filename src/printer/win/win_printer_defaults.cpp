// The printer defaults on the Windows spooler. A changed default is stored as the user's own settings of
// that printer (PRINTER_INFO_9), which every later job of the user starts from: storing them needs no
// administrator and changes nothing for other users. The default printer is the user's own as well.
#include <cstring>
#include <utility>

#include "platform/windows/windows_wide_text.h"
#include "printer/printer_defaults.h"
#include "printer/win/win_printer.h"
#include "printer/win/win_spooler.h"

namespace korvalen::printer {

namespace {

// The addressable fields, which TDevMode names as DEVMODEW does, from one record into the other.
template <typename From, typename To>
void CopyFields(const From& in, To& out) {
  out.dmOrientation = in.dmOrientation;
  out.dmPaperSize = in.dmPaperSize;
  out.dmPaperLength = in.dmPaperLength;
  out.dmPaperWidth = in.dmPaperWidth;
  out.dmScale = in.dmScale;
  out.dmCopies = in.dmCopies;
  out.dmDefaultSource = in.dmDefaultSource;
  out.dmPrintQuality = in.dmPrintQuality;
  out.dmColor = in.dmColor;
  out.dmDuplex = in.dmDuplex;
  out.dmYResolution = in.dmYResolution;
  out.dmTTOption = in.dmTTOption;
  out.dmCollate = in.dmCollate;
  out.dmLogPixels = in.dmLogPixels;
  out.dmICMMethod = in.dmICMMethod;
  out.dmICMIntent = in.dmICMIntent;
  out.dmMediaType = in.dmMediaType;
  out.dmDitherType = in.dmDitherType;
}

// The settings every new job of the user starts from: the printer's level-2 information carries the user's
// own when stored, else the printer's. A copy with the driver's part.
SpoolerBuffer UserSettings(HANDLE printer) {
  SpoolerBuffer info = GetPrinterInfo(printer, 2);
  const DEVMODEW* devmode = info.empty() ? nullptr : InfoOf<PRINTER_INFO_2W>(info)->pDevMode;
  if (devmode == nullptr) return {};
  const std::size_t size = std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
  SpoolerBuffer copy((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
  std::memcpy(copy.data(), devmode, size);
  return copy;
}

// Whether the user has stored settings of their own for the printer; the spooler keeps them whole, not by
// field.
bool HasUserSettings(HANDLE printer) {
  SpoolerBuffer info = GetPrinterInfo(printer, 9);
  return !info.empty() && InfoOf<PRINTER_INFO_9W>(info)->pDevMode != nullptr;
}

// The change itself; the error of a failure is what GetLastError said then, since closing the printer on
// the way out may change it.
std::pair<int32_t, DWORD> ChangeUserSetting(const std::string& name, int32_t flag, int32_t value,
                                            const BeforeChange& before) {
  SpoolerHandle printer = OpenSpoolerPrinter(name);
  if (!printer) return {-1, ::GetLastError()};
  SpoolerBuffer settings = UserSettings(printer.get());
  if (settings.empty()) return {-1, ::GetLastError()};
  auto* devmode = InfoOf<DEVMODEW>(settings);
  TDevMode changed;
  changed.dmFields = devmode->dmFields;
  CopyFields(*devmode, changed);
  const int32_t previous = SetDevModeValue(changed, flag, value);
  if (previous < 0) return {previous, ERROR_SUCCESS};
  if (before) before(previous, HasUserSettings(printer.get()));
  CopyFields(changed, *devmode);
  PRINTER_INFO_9W info{devmode};
  if (!::SetPrinterW(printer.get(), 9, reinterpret_cast<BYTE*>(&info), 0)) return {-1, ::GetLastError()};
  return {previous, ERROR_SUCCESS};
}

}  // namespace

int32_t SetNamedPrinterDefaultValue(const std::string& name, int32_t flag, int32_t value,
                                    const BeforeChange& before) {
  const auto [result, error] = ChangeUserSetting(name, flag, value, before);
  ::SetLastError(error);
  return result;
}

// The user's settings are one record, so a user who had none before the change has none again.
bool ForgetNamedPrinterDefaultValue(const std::string& name, int32_t /*flag*/) {
  SpoolerHandle printer = OpenSpoolerPrinter(name);
  if (!printer) return false;
  if (!HasUserSettings(printer.get())) return true;
  PRINTER_INFO_9W info{nullptr};
  return ::SetPrinterW(printer.get(), 9, reinterpret_cast<BYTE*>(&info), 0) != 0;
}

bool PrinterSupportsDuplex(TPrinter& printer) {
  try {
    if (printer.PrinterIndex() < 0) return false;
    std::string name = printer.PrinterName();
    std::string port;
    if (auto* windows = dynamic_cast<TWinPrinter*>(&printer)) {
      if (const TPrinterDevice* device = windows->SelectedDevice()) port = device->Port;
    }
    const std::wstring wide_name = platform::Widen(name);
    const std::wstring wide_port = platform::Widen(port);
    return ::DeviceCapabilitiesW(wide_name.c_str(), wide_port.c_str(), DC_DUPLEX, nullptr, nullptr) == 1;
  } catch (const std::exception&) {
    return false;
  }
}

bool SetDefaultPrinter(const std::string& name) {
  if (!OpenSpoolerPrinter(name)) return false;
  const std::wstring wide = platform::Widen(name);
  return ::SetDefaultPrinterW(wide.c_str()) != 0;
}

// Windows keeps a default printer for each user, which is always the user's own.
bool UserChoseDefaultPrinter() {
  return true;
}

bool ForgetDefaultPrinter() {
  return true;
}

// The spooler's own error state, as the system keeps it for the calling thread.
bool PrintingSystemUnreachable() {
  const DWORD error = ::GetLastError();
  return error == RPC_S_SERVER_UNAVAILABLE || error == RPC_S_CALL_FAILED || error == ERROR_NOT_READY;
}

}  // namespace korvalen::printer
