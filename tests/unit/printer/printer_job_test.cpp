// The job life cycle, raw mode, the canvas rules and the debug-log warnings of the printer object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "printer/debug_log.h"
#include "printer/printer_error.h"
#include "recording_printer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::printer::test {
namespace {

using Calls = std::vector<std::string>;

// Leaves dpi at the RecordingSetup default of 300, which the font check relies on, and offers the
// trays and the one media type that the tray test sets its unknown names against.
RecordingSetup OnePrinter(bool own_new_page = false) {
  RecordingSetup setup;
  setup.printers = {"Solo"};
  setup.own_new_page = own_new_page;
  setup.bins = {"Tray 1", "Tray 2"};
  setup.media_types = {"Plain"};
  return setup;
}

TEST(PrinterJob, GraphicJobCallsTheBackendInItsFixedOrder) {
  struct Case {
    bool own_new_page;
    Calls new_page;
  };
  // The flag decides what HasOwnNewPage answers. Without it a page break is a full page end
  // followed by a page begin; with it the backend gets a single DoNewPage and neither DoEndPage
  // nor DoBeginPage.
  for (const Case& c : {Case{false, {"Canvas.EndPage", "DoEndPage", "Canvas.BeginPage", "DoBeginPage"}},
                        Case{true, {"Canvas.NewPage", "Canvas.BeginPage", "DoNewPage"}}}) {
    RecordingPrinter printer(OnePrinter(c.own_new_page));
    // Reading the list here and dropping what it recorded keeps enumeration and selection out of
    // the exact comparisons below.
    printer.Printers();
    printer.Take();
    printer.BeginDoc();
    EXPECT_EQ(printer.Take(), (Calls{"Canvas.BeginDoc", "DoBeginDoc", "Canvas.BeginPage", "DoBeginPage"}));
    EXPECT_TRUE(printer.Printing());
    // The counter runs one ahead of the pages begun: 2 on the first page, 3 after one NewPage, and
    // 0 once EndDoc has run.
    EXPECT_EQ(printer.PageNumber(), 2);
    EXPECT_EQ(printer.Canvas().Font().PixelsPerInch, 300);
    printer.NewPage();
    EXPECT_EQ(printer.Take(), c.new_page) << "own NewPage: " << c.own_new_page;
    EXPECT_EQ(printer.PageNumber(), 3);
    printer.EndDoc();
    EXPECT_EQ(printer.Take(), (Calls{"Canvas.EndPage", "DoEndPage", "Canvas.EndDoc", "DoEndDoc"}));
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.PageNumber(), 0);
  }
}

TEST(PrinterJob, AbortEndsTheDocumentAsAborted) {
  RecordingPrinter printer(OnePrinter());
  printer.BeginDoc();
  printer.Take();
  // Page and document are closed as in a normal EndDoc; the differences are the leading DoAbort
  // and the aborted flag that reaches DoEndDoc.
  printer.Abort();
  EXPECT_EQ(printer.Take(),
            (Calls{"DoAbort", "Canvas.EndPage", "DoEndPage", "Canvas.EndDoc", "DoEndDoc(aborted)"}));
  EXPECT_FALSE(printer.Aborted());  // cleared by the EndDoc that Abort runs
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.Abort(); }), "Printer is not printing");
}

TEST(PrinterJob, StateErrors) {
  RecordingPrinter printer(OnePrinter());
  printer.Printers();
  printer.Take();
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.EndDoc(); }), "Printer is not printing");
  EXPECT_EQ(printer.Take(), (Calls{"Canvas.EndPage", "DoEndPage"}));  // the page end runs before the check
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.NewPage(); }), "Printer is not printing");
  printer.BeginDoc();
  // The refused BeginDoc leaves the running job open, so the EndDoc after it still succeeds.
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.BeginDoc(); }), "Printer is printing");
  printer.EndDoc();
}

TEST(PrinterJob, RawJobHasNoCanvasAndSendsBytes) {
  RecordingPrinter printer(OnePrinter());
  size_t written = 0;
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.Write("x", 1, written); }), "Printer is not in Raw Mode");
  printer.Printers();
  printer.Take();
  printer.SetRawMode(true);
  // The hook runs before the mode changes, so it still sees raw mode as off.
  EXPECT_EQ(printer.Take(), (Calls{"RawModeChanging(raw was off)"}));
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.Canvas(); }), "Canvas not allowed in Raw Mode");
  printer.BeginDoc();
  EXPECT_TRUE(printer.Write("abc", 3, written));
  EXPECT_EQ(written, 3u);
  printer.SetRawMode(true);  // its current value: allowed while printing
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetRawMode(false); }), "Printer is printing");
  printer.EndDoc();
  // Nothing was taken since the mode switch, so this list also shows that neither the repeated
  // SetRawMode(true) nor the refused SetRawMode(false) reached RawModeChanging, and that a raw job
  // produces no canvas events.
  EXPECT_EQ(printer.Take(), (Calls{"DoBeginDoc", "DoBeginPage", "Write(3)", "DoEndPage", "DoEndDoc"}));
  EXPECT_TRUE(printer.RawMode());  // stays on across jobs
}

TEST(PrinterJob, CanvasClassThatMakesNothingIsAnError) {
  RecordingPrinter printer(OnePrinter());
  // Replaces the factory that the RecordingPrinter constructor installed; a null result must raise
  // instead of being handed out as a canvas.
  printer.SetCanvasClass([](TPrinter&) { return std::unique_ptr<TPrinterCanvas>(); });
  EXPECT_EQ(ThrownMessage<std::runtime_error>([&] { printer.Canvas(); }), "Canvas Class not defined.");
}

TEST(PrinterJob, DestroyingAPrintingPrinterAbortsItsJob) {
  // Declared outside the block because the printer's destructor writes into it, so it has to
  // outlive the printer.
  Calls teardown;
  {
    RecordingPrinter printer(OnePrinter());
    printer.BeginDoc();
    printer.Take();
    printer.teardown_sink = &teardown;
  }
  EXPECT_EQ(teardown, (Calls{"DoDestroy", "DoAbort", "Canvas.EndPage", "DoEndPage", "Canvas.EndDoc",
                             "DoEndDoc(aborted)", "DoResetPrintersList"}));
}

TEST(PrinterTrays, UnknownTrayOrMediaTypeIsOnlyLoggedWhenTheLogIsOn) {
  korvalen::test::TempDir dir;
  const auto log = dir / "debug.log";
  RecordingPrinter printer(OnePrinter());
  {
    korvalen::test::ScopedEnv env;
    env.Unset(kDebugLogVariable);
    printer.SetBinName("Tray 9");
    EXPECT_FALSE(std::filesystem::exists(log));
    // The rejected tray is set once with the variable unset and once with it set, yet the file
    // must end up with a single bin line.
    env.Set(kDebugLogVariable, log);
    printer.SetBinName("Tray 9");
    printer.SetMediaTypeName("Glossy");
  }
  EXPECT_EQ(korvalen::test::ReadFile(log),
            "Warning: bin Tray 9 is not allowed\nWarning: media type Glossy is not allowed\n");
  EXPECT_EQ(printer.SupportedBins().Names(), (Calls{"Tray 1", "Tray 2"}));
}

}  // namespace
}  // namespace korvalen::printer::test
