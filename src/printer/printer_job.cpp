// The job life cycle, raw mode and the canvas of TPrinter. Backends rely on the order of the calls here.
#include <stdexcept>

#include "printer/printer.h"
#include "printer/printer_canvas.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  DefaultSelection();
  // The flag goes up before BeginPage below, which checks for a running job.
  AddFlag(TPrinterFlag::Printing);
  RemoveFlag(TPrinterFlag::Aborted);
  page_number_ = 1;
  if (!RawMode()) {
    Canvas().ResetState();
    Canvas().BeginDoc();
  }
  DoBeginDoc();
  BeginPage();
  if (!RawMode()) Canvas().Font().PixelsPerInch = YDPI();
}

void TPrinter::BeginPage() {
  CheckPrinting(true);
  ++page_number_;
  if (!RawMode()) Canvas().BeginPage();
  DoBeginPage();
}

void TPrinter::EndPage() {
  if (!RawMode()) Canvas().EndPage();
  DoEndPage();
}

void TPrinter::NewPage() {
  // The backend sees either DoEndPage and DoBeginPage or a single DoNewPage; the page number rises
  // by one both ways.
  if (!HasOwnNewPage()) {
    EndPage();
    BeginPage();
    return;
  }
  CheckPrinting(true);
  ++page_number_;
  if (!RawMode()) Canvas().NewPage();
  DoNewPage();
}

void TPrinter::EndDoc() {
  EndPage();
  CheckPrinting(true);
  if (!RawMode()) Canvas().EndDoc();
  // The flags are cleared only after this call, since Aborted() tells the backend whether to
  // finish or drop the document.
  DoEndDoc(Aborted());
  RemoveFlag(TPrinterFlag::Printing);
  RemoveFlag(TPrinterFlag::Aborted);
  page_number_ = 0;
}

void TPrinter::Abort() {
  CheckPrinting(true);
  // The backend's abort runs before the flag is set; EndDoc then closes page and document as for a
  // normal end.
  DoAbort();
  AddFlag(TPrinterFlag::Aborted);
  EndDoc();
}

// Made on first use and kept for later jobs; a canvas class set on the printer goes before the
// backend's default. It raises in raw mode, which is why the job steps test RawMode() before
// calling it.
TPrinterCanvas& TPrinter::Canvas() {
  CheckRawMode(false, "Canvas not allowed in Raw Mode");
  if (canvas_) return *canvas_;
  TCanvasClass canvas_class = canvas_class_ ? canvas_class_ : DoGetDefaultCanvasClass();
  if (!canvas_class) throw std::runtime_error("Canvas Class not defined.");
  canvas_ = canvas_class(*this);
  if (!canvas_) throw std::runtime_error("Canvas Class not defined.");
  return *canvas_;
}

void TPrinter::SetRawMode(bool on) {
  // Asking for the mode already set is accepted even during a job; only a real change needs the
  // printer idle.
  if (on == RawMode()) return;
  CheckPrinting(false);
  // Runs before the flag changes, so RawMode() still gives the old mode inside it.
  RawModeChanging();
  if (on) {
    AddFlag(TPrinterFlag::RawMode);
  } else {
    RemoveFlag(TPrinterFlag::RawMode);
  }
}

bool TPrinter::Write(const void* buffer, size_t count, size_t& written) {
  (void)buffer;
  (void)count;
  // This base version takes no data: it reports zero bytes written and failure.
  written = 0;
  return false;
}

bool TPrinter::SetPageComposer(TPageComposer* composer) {
  // Null removes the composer at any time, even during a job.
  if (composer != nullptr) {
    CheckPrinting(false);
    if (!CanComposePages()) return false;
  }
  page_composer_ = composer;
  return true;
}

bool TPrinter::PlacesPages() const {
  return Printing() && page_composer_ != nullptr && !RawMode() && CanComposePages();
}

void TPrinter::PlacePage(TPlacedPage page) {
  CheckPrinting(true);
  if (page_composer_ == nullptr || RawMode()) throw EPrinter("Printer cannot place pages in this document");
  // Page numbers count from 2 on the first sheet (BeginDoc starts at 1 and begins a page).
  page.sheet = page_number_ - 2;
  // After two NewPage calls page_number_ is 4, so the page goes to sheet 2, whatever sheet the
  // caller had filled in.
  DoPlacePage(page);
}

}  // namespace korvalen::printer
