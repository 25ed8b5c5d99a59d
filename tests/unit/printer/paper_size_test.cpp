// The paper model: built-in papers, backend papers, rectangles and the refill per selected printer.
#include "printer/paper_size.h"

#include <gtest/gtest.h>

#include "printer/printer_error.h"
#include "recording_printer.h"

namespace korvalen::printer::test {
namespace {

using Calls = std::vector<std::string>;

TEST(PaperRect, TurnsForLandscape) {
  struct Case {
    TPaperRect portrait;
    TPaperRect landscape;
  };
  const Case cases[] = {
      {{{0, 0, 100, 200}, {0, 0, 100, 200}}, {{0, 0, 200, 100}, {0, 0, 200, 100}}},
      // margins left 10, top 20, right 5, bottom 30: the top margin becomes the left, the right the top
      {{{0, 0, 100, 200}, {10, 20, 95, 170}}, {{0, 0, 200, 100}, {20, 5, 170, 90}}},
  };
  // In the second case the sheet is 100 wide, so the new top is 100 - 95 = 5 and the new bottom is
  // 100 - 10 = 90, while the old top 20 and bottom 170 become left and right unchanged.
  for (const Case& c : cases) EXPECT_EQ(TurnedForLandscape(c.portrait), c.landscape);
}

TEST(BuiltInPapers, ServeWhenTheBackendHasNoneAtThePrinterResolution) {
  RecordingSetup setup;
  // No papers are set up here, so the built-in list has to serve. It knows no margins, which is
  // why the printable rectangle equals the whole sheet below.
  setup.printers = {"Solo"};
  setup.dpi = 300;
  RecordingPrinter printer(setup);
  TPaperSize& paper = printer.PaperSize();
  EXPECT_EQ(paper.SupportedPapers(), (Calls{"Letter", "A4", "Legal"}));
  EXPECT_EQ(paper.PaperName(), "Letter");
  EXPECT_EQ(paper.DefaultPaperName(), "Letter");
  struct Case {
    const char* name;
    TPrinterOrientation orientation;
    TRect sheet;
  };
  // Sizes in points times 300/72, rounded: A4 595 x 842 -> 2479.17 x 3508.33.
  for (const Case& c : {Case{"A4", TPrinterOrientation::Portrait, {0, 0, 2479, 3508}},
                        Case{"legal", TPrinterOrientation::Portrait, {0, 0, 2550, 4200}}}) {
    TPaperRect rect;
    paper.GetPaperRect(c.name, rect);
    EXPECT_EQ(rect.PhysicalRect, c.sheet) << c.name;
    EXPECT_EQ(rect.WorkRect, c.sheet) << c.name;
  }
  // Names are matched without regard to case, and the paper then goes by the spelling in the list.
  paper.SetPaperName("a4");
  EXPECT_EQ(paper.PaperName(), "A4");
  EXPECT_EQ(printer.PageWidth(), 2479);
  EXPECT_EQ(printer.PageHeight(), 3508);
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { paper.SetPaperName("B5"); }), "Paper \"B5\" not supported!");
  // The refused B5 has left A4 selected, so turning the page swaps the A4 sides.
  printer.SetOrientation(TPrinterOrientation::Landscape);
  EXPECT_EQ(paper.PaperRect().PhysicalRect, (TRect{0, 0, 3508, 2479}));
}

RecordingSetup TwoPrintersWithPapers() {
  RecordingSetup setup;
  setup.printers = {"One", "Two"};
  setup.papers = {"A4", "Letter", "Envelope"};
  // Envelope is listed as a paper but gets no rectangle, so a test can tell a paper without a size
  // from one that is not supported.
  setup.paper_rects = {{"A4", {{0, 0, 4961, 7016}, {100, 100, 4861, 6916}}},
                       {"Letter", {{0, 0, 5100, 6600}, {100, 100, 5000, 6500}}}};
  setup.dpi = 600;
  return setup;
}

TEST(BackendPapers, ComeFromTheBackendOncePerSelectedPrinter) {
  RecordingPrinter printer(TwoPrintersWithPapers());
  TPaperSize& paper = printer.PaperSize();
  EXPECT_EQ(paper.SupportedPapers(), (Calls{"A4", "Letter", "Envelope"}));
  EXPECT_EQ(paper.PaperName(), "A4");  // the backend names none: the default
  paper.SupportedPapers();
  printer.SetPrinter("Two");
  paper.SupportedPapers();
  // The repeated SupportedPapers call for the first printer must add no enumeration; selecting
  // "Two" makes the list stale and adds the second one. Each comparison adds 1 when it is true.
  int enumerations = 0;
  for (const auto& call : printer.Take()) enumerations += call == "DoEnumPapers";
  EXPECT_EQ(enumerations, 2);
}

TEST(BackendPapers, SelectionRectanglesAndTheirMessages) {
  RecordingPrinter printer(TwoPrintersWithPapers());
  TPaperSize& paper = printer.PaperSize();
  // The list is filled first and its calls are thrown away, so that the next Take holds just what
  // SetPaperName caused.
  paper.SupportedPapers();
  printer.Take();
  paper.SetPaperName("letter");
  EXPECT_EQ(printer.Take(), (Calls{"DoSetPaperName(letter)"}));  // passed on as the caller wrote it
  printer.paper = "Letter";
  paper.SetPaperName("Letter");  // the current paper: nothing to do
  EXPECT_EQ(printer.Take(), Calls{});
  // The page size is that of the printable rectangle, not the sheet: 5000 - 100 = 4900 wide and
  // 6500 - 100 = 6400 high. Both landscape turns swap the two.
  EXPECT_EQ(printer.PageWidth(), 4900);
  EXPECT_EQ(printer.PageHeight(), 6400);
  printer.SetOrientation(TPrinterOrientation::ReverseLandscape);
  EXPECT_EQ(printer.PageWidth(), 6400);
  EXPECT_EQ(printer.PageHeight(), 4900);
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { paper.SetPaperName("Tabloid"); }),
            "Paper \"Tabloid\" not supported!");
  // The rectangle starts out filled with ones, so the check after the throw proves that a failed
  // lookup empties it and leaves no old size behind.
  TPaperRect rect{{1, 1, 1, 1}, {1, 1, 1, 1}};
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { paper.GetPaperRect("Envelope", rect); }),
            "The paper \"Envelope\" has no defined rectangle!");
  EXPECT_EQ(rect, TPaperRect{});
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { paper.GetPaperRect("Tabloid", rect); }),
            "Paper \"Tabloid\" not supported!");
}

}  // namespace
}  // namespace korvalen::printer::test
