// TWinPrinter: documents. Raw ones go through the spooler's document calls, graphic ones through GDI on the
// device context.
#include <algorithm>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "printer/printer_canvas.h"
#include "printer/printer_error.h"
#include "printer/win/win_printer.h"

namespace korvalen::printer {

void TWinPrinter::DoBeginDoc() {
  const HANDLE printer = Handle();
  std::wstring title = platform::Widen(Title());
  std::wstring output = platform::Widen(FileName());
  if (RawMode()) {
    std::wstring raw = L"RAW";
    DOC_INFO_1W info{title.data(), output.empty() ? nullptr : output.data(), raw.data()};
    document_result_ = static_cast<int>(::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)));
    // A refused document closes the handle: Write then fails, and the next document needs a selection.
    if (document_result_ == 0) {
      handle_.reset();
    } else if (!::StartPagePrinter(printer)) {
      ::EndDocPrinter(printer);
      handle_.reset();
    }
    return;
  }
  const HDC context = DeviceContext();
  AttachCanvas(context);
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = title.c_str();
  info.lpszOutput = output.empty() ? nullptr : output.c_str();
  document_result_ = ::StartDocW(context, &info);
  // A document the spooler refused would print nothing while every page seemed drawn.
  if (document_result_ <= 0)
    throw EPrinter(FillMessage("Unable to print on \"%s\": ", PrinterName()) + platform::LastErrorText());
  ::StartPage(context);
}

// Later pages begin here: the first one was begun with the document.
void TWinPrinter::DoNewPage() {
  if (RawMode()) {
    if (!handle_) return;
    ::EndPagePrinter(handle_.get());
    ::StartPagePrinter(handle_.get());
    return;
  }
  ::EndPage(device_context_);
  ::StartPage(device_context_);
  Canvas().ResetState();
}

void TWinPrinter::DoEndPage() {
  if (RawMode()) {
    if (handle_) ::EndPagePrinter(handle_.get());
    return;
  }
  ::EndPage(device_context_);
}

void TWinPrinter::DoEndDoc(bool aborted) {
  if (RawMode()) {
    if (handle_) ::EndDocPrinter(handle_.get());
    return;
  }
  if (!aborted) ::EndDoc(device_context_);
}

void TWinPrinter::DoAbort() {
  if (RawMode()) {
    if (handle_) ::AbortPrinter(handle_.get());
    return;
  }
  ::AbortDoc(device_context_);
}

bool TWinPrinter::Write(const void* buffer, size_t count, size_t& written) {
  CheckRawMode(true);
  written = 0;
  if (!handle_) return false;
  DWORD taken = 0;
  const auto size = static_cast<DWORD>(std::min<size_t>(count, MAXDWORD));
  const bool ok =
      ::WritePrinter(handle_.get(), const_cast<void*>(buffer), size, &taken) != 0 && size == count;
  written = taken;
  return ok;
}

}  // namespace korvalen::printer
