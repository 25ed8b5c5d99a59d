/*
 * Plays a printer backend for the tests: most hooks append a line of text to `calls` and then act
 * as the RecordingSetup dictates. The canvas holds a reference to the same vector, so printer and
 * canvas events appear in their true relative order. Bins, media types and paper rectangles are
 * answered without a record. Tests empty the list with Take between steps, and the destructor
 * copies what is left to `teardown_sink`.
 */
#include "recording_printer.h"

#include "printer/printer_error.h"

namespace korvalen::printer::test {

RecordingPrinter::RecordingPrinter(RecordingSetup setup) : setup_(std::move(setup)) {
  SetCanvasClass([this](TPrinter& printer) { return std::make_unique<RecordingCanvas>(printer, calls); });
}

RecordingPrinter::~RecordingPrinter() {
  // Shutdown has to run here, while virtual calls still reach the overrides of this class; from
  // the base destructor they would not be recorded.
  Shutdown();
  if (teardown_sink != nullptr) *teardown_sink = calls;
}

std::vector<std::string> RecordingPrinter::Take() {
  // Swaps out the contents but keeps the vector itself, so the canvas's reference to it stays
  // valid.
  return std::exchange(calls, {});
}

bool RecordingPrinter::Write(const void* buffer, size_t count, size_t& written) {
  // Comes first so that a refused write records nothing and leaves `written` untouched.
  CheckRawMode(true);
  (void)buffer;
  calls.push_back("Write(" + std::to_string(count) + ")");
  written = count;
  return true;
}

void RecordingPrinter::DoBeginPage() {
  calls.push_back("DoBeginPage");
  if (context != nullptr && !RawMode()) CairoCanvas(*this).Attach(context, setup_.dpi, setup_.dpi, 0, 0);
}

void RecordingPrinter::DoEndDoc(bool aborted) {
  calls.push_back(aborted ? "DoEndDoc(aborted)" : "DoEndDoc");
  // The cast gives null both when there is no canvas, as in a raw job, and when it is of another
  // type; Detach is skipped then.
  if (auto* canvas = dynamic_cast<TCairoCanvas*>(ExistingCanvas())) canvas->Detach();
}

void RecordingPrinter::DoResetPrintersList() {
  calls.push_back("DoResetPrintersList");
  TPrinter::DoResetPrintersList();
}

void RecordingPrinter::DoEnumPrinters(PrinterList& list) {
  calls.push_back("DoEnumPrinters");
  if (setup_.enum_failures > 0) {
    // Counted down before the throw, so a setup with 1 failure succeeds on the second attempt.
    --setup_.enum_failures;
    list.Add("half read");
    throw EPrinter("Unable to list the printers: the spooler is down");
  }
  for (const auto& name : setup_.printers) {
    if (name == setup_.default_printer) {
      // For Alpha, Bravo, Charlie with default Bravo the list grows as Alpha, then Bravo Alpha,
      // then Bravo Alpha Charlie.
      list.Insert(0, name);
    } else {
      list.Add(name);
    }
  }
}

void RecordingPrinter::DoEnumPapers(CodeList& list) {
  calls.push_back("DoEnumPapers");
  // Codes start at 1, so the first paper gets 1 and the second 2.
  for (size_t i = 0; i < setup_.papers.size(); ++i) list.Add(setup_.papers[i], static_cast<int>(i) + 1);
}

void RecordingPrinter::DoEnumBins(CodeList& list) {
  list.Clear();
  for (const auto& bin : setup_.bins) list.Add(bin);
}

void RecordingPrinter::DoEnumMediaTypes(CodeList& list) {
  list.Clear();
  for (const auto& type : setup_.media_types) list.Add(type);
}

int RecordingPrinter::DoSetPrinter(const std::string& name) {
  calls.push_back("DoSetPrinter(" + name + ")");
  if (setup_.unselectable.count(name) != 0) return -1;
  // A name without an entry here may be selected any number of times.
  if (auto allowed = setup_.allowed_selections.find(name); allowed != setup_.allowed_selections.end()) {
    if (allowed->second == 0) return -1;
    --allowed->second;
  }
  // Also runs during the first list read, when the default is selected; Printers must then return
  // the list just read instead of enumerating again.
  return Printers().IndexOf(name);
}

void RecordingPrinter::DoSetCopies(int count) {
  calls.push_back("DoSetCopies(" + std::to_string(count) + ")");
  copies = count;
}

void RecordingPrinter::DoSetPaperName(const std::string& name) {
  calls.push_back("DoSetPaperName(" + name + ")");
  paper = name;
}

int RecordingPrinter::DoGetPaperRect(const std::string& name, TPaperRect& rect) {
  auto found = setup_.paper_rects.find(name);
  if (found == setup_.paper_rects.end()) return -1;
  // Setup rectangles are given for portrait and turned on request; an unknown paper returns -1 and
  // leaves `rect` as it was.
  rect = IsLandscape(Orientation()) ? TurnedForLandscape(found->second) : found->second;
  return 1;
}

void RecordingPrinter::DoDestroy() {
  calls.push_back("DoDestroy");
  TPrinter::DoDestroy();
}

void RecordingPrinter::RawModeChanging() {
  calls.push_back(std::string("RawModeChanging(raw was ") + (RawMode() ? "on" : "off") + ")");
}

void RecordingCanvas::BeginDoc() {
  calls_.push_back("Canvas.BeginDoc");
  TCairoCanvas::BeginDoc();
}
void RecordingCanvas::NewPage() {
  // Recorded before the base call, so events the base class triggers are listed after this one.
  calls_.push_back("Canvas.NewPage");
  TCairoCanvas::NewPage();
}
void RecordingCanvas::BeginPage() {
  calls_.push_back("Canvas.BeginPage");
  TCairoCanvas::BeginPage();
}
void RecordingCanvas::EndPage() {
  calls_.push_back("Canvas.EndPage");
  TCairoCanvas::EndPage();
}
void RecordingCanvas::EndDoc() {
  calls_.push_back("Canvas.EndDoc");
  TCairoCanvas::EndDoc();
}

}  // namespace korvalen::printer::test
