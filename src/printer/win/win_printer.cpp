// TWinPrinter: the printer list, selection, the device context and the job settings of the selected printer.
#include "printer/win/win_printer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "printer/paper_size.h"
#include "printer/printer_error.h"
#include "printer/printer_instance.h"
#include "printer/win/win_gdi_canvas.h"

namespace korvalen::printer {

namespace {

// The DEVMODE's name fields hold at most 31 characters and a terminating zero.
constexpr std::size_t kDevModeNameLength = CCHDEVICENAME - 1;

// Copies one level-2 entry into a record of its own, since the strings and the DEVMODE it points
// to live in the caller's buffer. DevMode stays empty here; RefreshDevMode fills it on selection.
std::unique_ptr<TPrinterDevice> DeviceOf(const PRINTER_INFO_2W& info) {
  auto device = std::make_unique<TPrinterDevice>();
  device->Name = TextOf(info.pPrinterName);
  device->Driver = TextOf(info.pDriverName);
  device->Port = TextOf(info.pPortName);
  // The entry may carry no DEVMODE. Device and FormName then stay empty and the three defaults
  // stay 0.
  if (const DEVMODEW* devmode = info.pDevMode) {
    device->Device = TextOf(devmode->dmDeviceName, kDevModeNameLength);
    device->FormName = TextOf(devmode->dmFormName, kDevModeNameLength);
    device->DefaultPaper = devmode->dmPaperSize;
    device->DefaultBin = devmode->dmDefaultSource;
    device->DefaultDuplex = devmode->dmDuplex;
  }
  return device;
}

}  // namespace

std::unique_ptr<TPrinter> MakeSpoolerPrinter() {
  return std::make_unique<TWinPrinter>();
}

TWinPrinter::TWinPrinter() = default;

TWinPrinter::~TWinPrinter() {
  // The shutdown is started here and not left to the base destructor, where virtual calls no
  // longer reach this class's overrides. An exception leaving a destructor would end the process,
  // so none gets out.
  try {
    Shutdown();
  } catch (...) {
    // Teardown at exit has nobody left to tell; the job was cancelled by its owner.
  }
}

// The order matters: a running job is aborted while its device context and spooler handle still
// exist, and the base class finishes last.
void TWinPrinter::DoDestroy() {
  if (Printing()) Abort();
  ReleaseDeviceContext();
  DoResetPrintersList();
  handle_.reset();
  TPrinter::DoDestroy();
}

void TWinPrinter::DoEnumPrinters(PrinterList& list) {
  const std::string default_name = DefaultPrinterName();
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  ::EnumPrintersW(kFlags, nullptr, 2, nullptr, 0, &needed, &count);
  // The sizing call asks for no data, so zero bytes needed means there is nothing to list, and the
  // list stays as it was.
  if (needed == 0) return;
  // The buffer is counted in units of max_align_t so that the structures in it are aligned, and
  // the byte count is rounded up: with 16-byte units, 1000 bytes take 63 units, or 1008 bytes.
  SpoolerBuffer buffer((needed + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(std::max_align_t));
  if (!::EnumPrintersW(kFlags, nullptr, 2, reinterpret_cast<BYTE*>(buffer.data()), size, &needed, &count))
    throw EPrinter("Unable to list the printers: " + platform::LastErrorText());
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    std::unique_ptr<TPrinterDevice> device = DeviceOf(printers[i]);
    // The name is copied out first because the record itself is moved into the list in the same
    // call.
    std::string name = device->Name;
    // The default printer goes to position 0; the others keep the spooler's order.
    if (!default_name.empty() && SameText(name, default_name)) {
      list.Insert(0, std::move(name), std::move(device));
    } else {
      list.Add(std::move(name), std::move(device));
    }
  }
}

// The device context was made from a record of the list, so it goes before the list does.
void TWinPrinter::DoResetPrintersList() {
  ReleaseDeviceContext();
  TPrinter::DoResetPrintersList();
}

// Returns the printer's position, or -1 when the name is not listed or its settings cannot be
// read. An unknown name is turned away before anything is released, so the previous handle and
// context survive it.
int TWinPrinter::DoSetPrinter(const std::string& name) {
  const PrinterList& list = Printers();
  const int position = list.IndexOf(name);
  if (position < 0) return -1;
  if (!RawMode()) ReleaseDeviceContext();
  handle_.reset();
  // During destruction the old handle is closed but no new one is opened.
  if (HasFlag(TPrinterFlag::Destroying)) return position;
  auto& device = static_cast<TPrinterDevice&>(*list.ObjectAt(position).get());
  handle_ = OpenSpoolerPrinter(device.Name);
  if (!handle_) throw EPrinter(FillMessage("OpenPrinter exception : %s", platform::LastErrorText()));
  return RefreshDevMode(device) ? position : -1;
}

// The job settings start from the printer's stored defaults, the user's own when stored (level 2 carries
// them), as the driver completes them: a default changed through the spooler is seen by the next selection.
bool TWinPrinter::RefreshDevMode(TPrinterDevice& device) {
  // Cleared first, so that after a failure DevMode() gives null and not the settings of an earlier
  // selection.
  device.DevMode.clear();
  device.DevModeSize = 0;
  if (!handle_) return false;
  std::wstring name = platform::Widen(device.Name);
  // With mode 0 the call only returns the bytes needed for the DEVMODE, the driver's own part
  // included.
  const LONG size = ::DocumentPropertiesW(nullptr, handle_.get(), name.data(), nullptr, nullptr, 0);
  if (size <= 0) return false;
  SpoolerBuffer stored = GetPrinterInfo(handle_.get(), 2);
  // This pointer leads into `stored`, which must therefore live until the second
  // DocumentPropertiesW call is done.
  DEVMODEW* defaults = stored.empty() ? nullptr : InfoOf<PRINTER_INFO_2W>(stored)->pDevMode;
  SpoolerBuffer devmode = SpoolerBufferOf(static_cast<std::size_t>(size));
  auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
  const DWORD mode = defaults != nullptr ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
  if (::DocumentPropertiesW(nullptr, handle_.get(), name.data(), out, defaults, mode) != IDOK) return false;
  device.DevMode = std::move(devmode);
  device.DevModeSize = size;
  return true;
}

// The driver merges the dialog's DEVMODE into a whole one of its own, as it does the stored defaults. Only
// what the bytes hold is read: a DEVMODE whose stated sizes fit in them, made for this printer.
void TWinPrinter::DoTakeDialogSettings(std::span<const std::byte> settings) {
  TPrinterDevice* device = Device();
  if (device == nullptr || device->DevMode.empty() || !handle_) return;
  // The part up to and including dmFields holds both stated sizes and the device name: 72 bytes
  // before dmFields and 4 for it, 76 in all.
  constexpr std::size_t kFixedPart = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (settings.size() < kFixedPart) return;
  DEVMODEW head{};
  // Copied into a real DEVMODEW because the incoming bytes promise no alignment.
  std::memcpy(&head, settings.data(), kFixedPart);
  // The stated total, for example 220 bytes of public fields and 1000 of the driver's need 1220
  // bytes in `settings`.
  const std::size_t size = std::size_t{head.dmSize} + head.dmDriverExtra;
  if (head.dmSize < kFixedPart || size > settings.size() ||
      TextOf(head.dmDeviceName, kDevModeNameLength) != device->Device) {
    return;
  }
  SpoolerBuffer chosen = SpoolerBufferOf(size);
  std::memcpy(chosen.data(), settings.data(), size);
  auto* in = reinterpret_cast<DEVMODEW*>(chosen.data());
  std::wstring name = platform::Widen(device->Name);
  SpoolerBuffer merged = SpoolerBufferOf(static_cast<std::size_t>(device->DevModeSize));
  auto* out = reinterpret_cast<DEVMODEW*>(merged.data());
  if (::DocumentPropertiesW(nullptr, handle_.get(), name.data(), out, in, DM_IN_BUFFER | DM_OUT_BUFFER) !=
      IDOK) {
    return;
  }
  // Every refusal lies above this line, so settings that are turned down leave the record
  // untouched. The swap must stay between SettingsChanging and SettingsChanged.
  SettingsChanging();
  device->DevMode = std::move(merged);
  DEVMODEW* taken = DevMode();
  const CodeList& papers = PaperSize().SupportedPaperList();
  // A paper the printer does not list is replaced by its default paper. The DM_PAPERSIZE bit is
  // set with it, since a driver heeds only the fields marked in dmFields.
  if (std::none_of(papers.begin(), papers.end(),
                   [&](const auto& paper) { return paper.object == taken->dmPaperSize; })) {
    taken->dmFields |= DM_PAPERSIZE;
    taken->dmPaperSize = device->DefaultPaper;
  }
  SettingsChanged();
}

// Makes the context at once, so a printer that gives none raises its error at selection and not at
// the first drawing. Raw mode needs no context.
void TWinPrinter::PrinterSelected() {
  if (HasFlag(TPrinterFlag::Destroying) || RawMode() || SelectedIndex() < 0) return;
  DeviceContext();
}

void TWinPrinter::RawModeChanging() {
  if (!RawMode()) ReleaseDeviceContext();
}

// The selected index is checked against the list as it is now. The cast holds because
// DoEnumPrinters puts only TPrinterDevice records into the list.
TPrinterDevice* TWinPrinter::Device() {
  const PrinterList& list = Printers();
  const int index = SelectedIndex();
  if (list.Empty() || index < 0 || index >= list.Count()) return nullptr;
  return static_cast<TPrinterDevice*>(list.ObjectAt(index).get());
}

const TPrinterDevice* TWinPrinter::SelectedDevice() {
  return Device();
}

// The pointer leads into the record's buffer and dies when RefreshDevMode or DoTakeDialogSettings
// replaces it, so fetch it again after either.
DEVMODEW* TWinPrinter::DevMode() {
  TPrinterDevice* device = Device();
  if (device == nullptr || device->DevMode.empty()) return nullptr;
  return reinterpret_cast<DEVMODEW*>(device->DevMode.data());
}

HANDLE TWinPrinter::Handle() {
  // Reopening runs the whole selection, which rereads the stored defaults: job settings edited
  // since the last selection start over. Its result is not needed, as the handle is tested next.
  if (!handle_ && !Printers().Empty() && SelectedIndex() >= 0) DoSetPrinter(PrinterName());
  if (!handle_) throw EPrinter("Printer handle not defined");
  return handle_.get();
}

HDC TWinPrinter::DeviceContext() {
  // The context is kept until ReleaseDeviceContext, so a changed DEVMODE has no effect on it by
  // itself.
  if (device_context_ != nullptr) return device_context_;
  const TPrinterDevice* device = Device();
  if (device == nullptr) return nullptr;
  const std::wstring name = platform::Widen(device->Name);
  const std::wstring driver = platform::Widen(device->Driver);
  const DEVMODEW* devmode = DevMode();
  // Drivers differ in which pair of names they take: the first that gives a context is used.
  const std::pair<const wchar_t*, const wchar_t*> attempts[] = {{nullptr, name.c_str()},
                                                                {L"WINSPOOL", name.c_str()},
                                                                {nullptr, driver.c_str()},
                                                                {L"WINSPOOL", driver.c_str()}};
  for (const auto& [driver_name, device_name] : attempts) {
    device_context_ = ::CreateDCW(driver_name, device_name, nullptr, devmode);
    if (device_context_ != nullptr) {
      AttachCanvas(device_context_);
      return device_context_;
    }
  }
  throw EPrinter("Invalid printer (Error:" + platform::LastErrorText() + ", DC=0 Driver=\"" + device->Driver +
                 "\" Device=\"" + device->Name + "\" Port=\"" + device->Port + "\")");
}

void TWinPrinter::ReleaseDeviceContext() {
  if (device_context_ == nullptr) return;
  // The canvas is detached before the context is deleted, so it never holds a dead handle.
  AttachCanvas(nullptr);
  ::DeleteDC(device_context_);
  device_context_ = nullptr;
}

void TWinPrinter::AttachCanvas(HDC context) {
  // The cast gives null both when there is no canvas yet and when the canvas is of another class;
  // either way nothing is attached.
  if (auto* canvas = dynamic_cast<TGdiCanvas*>(ExistingCanvas())) canvas->Attach(context);
}

TCanvasClass TWinPrinter::DoGetDefaultCanvasClass() {
  return [](TPrinter& printer) { return std::make_unique<TGdiCanvas>(&printer); };
}

void TWinPrinter::DoProvideCanvasContext() {
  if (!RawMode()) DeviceContext();
}

int TWinPrinter::GetXDPI() {
  // Without a device context to ask, 72 pixels per inch make one pixel one point.
  if (Printers().Empty() || RawMode()) return 72;
  return ::GetDeviceCaps(DeviceContext(), LOGPIXELSX);
}

int TWinPrinter::GetYDPI() {
  if (Printers().Empty() || RawMode()) return 72;
  return ::GetDeviceCaps(DeviceContext(), LOGPIXELSY);
}

}  // namespace korvalen::printer
