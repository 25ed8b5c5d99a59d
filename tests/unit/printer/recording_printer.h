#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "printer/cairo/cairo_canvas.h"
#include "printer/printer.h"
#include "support/thrown_message.h"

namespace korvalen::printer::test {

// What the recording backend offers.
struct RecordingSetup {
  std::vector<std::string> printers;  // the spooler's order; `default_printer` is put first
  std::string default_printer;
  std::vector<std::string> papers;  // empty: the backend delivers no papers
  std::map<std::string, TPaperRect> paper_rects;
  std::vector<std::string> bins;
  std::vector<std::string> media_types;
  std::set<std::string> unselectable;             // DoSetPrinter fails for these
  std::map<std::string, int> allowed_selections;  // DoSetPrinter succeeds this often, then fails
  bool own_new_page = false;
  int enum_failures = 0;  // the first enumerations raise, as with a spooler that is down
  int dpi = 300;
};

// A printer backend that records every backend operation, in order, as one line each; its canvas records its
// page events into the same list. With `context` set, the canvas draws on it during a job.
class RecordingPrinter final : public TPrinter {
 public:
  explicit RecordingPrinter(RecordingSetup setup);
  ~RecordingPrinter() override;

  std::vector<std::string> calls;
  cairo_t* context = nullptr;
  std::vector<std::string>* teardown_sink = nullptr;  // receives the calls once the printer is gone
  int copies = 1;
  std::string paper;

  // The calls since the last Clear().
  std::vector<std::string> Take();
  bool Destroying() const { return HasFlag(TPrinterFlag::Destroying); }
  bool Write(const void* buffer, size_t count, size_t& written) override;

 protected:
  void DoBeginDoc() override { calls.push_back("DoBeginDoc"); }
  bool HasOwnNewPage() const override { return setup_.own_new_page; }
  void DoNewPage() override { calls.push_back("DoNewPage"); }
  void DoBeginPage() override;
  void DoEndPage() override { calls.push_back("DoEndPage"); }
  void DoEndDoc(bool aborted) override;
  void DoAbort() override { calls.push_back("DoAbort"); }
  void DoResetPrintersList() override;
  void DoEnumPrinters(PrinterList& list) override;
  void DoEnumPapers(CodeList& list) override;
  void DoEnumBins(CodeList& list) override;
  void DoEnumMediaTypes(CodeList& list) override;
  int DoSetPrinter(const std::string& name) override;
  TPrinterOrientation DoGetOrientation() override { return orientation_; }
  void DoSetOrientation(TPrinterOrientation orientation) override { orientation_ = orientation; }
  int DoGetCopies() override { return copies; }
  void DoSetCopies(int count) override;
  std::string DoGetPaperName() override { return paper; }
  std::string DoGetDefaultPaperName() override { return setup_.papers.empty() ? "" : setup_.papers.front(); }
  void DoSetPaperName(const std::string& name) override;
  int DoGetPaperRect(const std::string& name, TPaperRect& rect) override;
  void DoDestroy() override;
  int GetXDPI() override { return setup_.dpi; }
  int GetYDPI() override { return setup_.dpi; }
  void RawModeChanging() override;
  void PrinterSelected() override { calls.push_back("PrinterSelected"); }

 private:
  RecordingSetup setup_;
  TPrinterOrientation orientation_ = TPrinterOrientation::Portrait;
};

// The canvas of the recording printer: its page events go into the printer's call list.
class RecordingCanvas final : public TCairoCanvas {
 public:
  RecordingCanvas(TPrinter& printer, std::vector<std::string>& calls)
      : TCairoCanvas(&printer), calls_(calls) {}
  void BeginDoc() override;
  void NewPage() override;
  void BeginPage() override;
  void EndPage() override;
  void EndDoc() override;

 private:
  std::vector<std::string>& calls_;
};

using korvalen::test::ThrownMessage;

}  // namespace korvalen::printer::test
