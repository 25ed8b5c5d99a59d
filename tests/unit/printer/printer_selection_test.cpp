// Printer list and selection of the printer object, through a backend that records its calls.
#include <gtest/gtest.h>

#include <type_traits>

#include "printer/paper_size.h"
#include "printer/printer_error.h"
#include "recording_printer.h"

namespace korvalen::printer::test {
namespace {

using Calls = std::vector<std::string>;

// The default stands second in the spooler's order so that its move to the front is visible: the
// list reads Bravo 0, Alpha 1, Charlie 2, and the index checks in these tests count on that.
RecordingSetup ThreePrinters() {
  RecordingSetup setup;
  setup.printers = {"Alpha", "Bravo", "Charlie"};
  setup.default_printer = "Bravo";
  return setup;
}

TEST(PrinterClass, OnlyABackendCanBeMade) {
  // Checked at compile time, so a TPrinter that became constructible would stop the build rather
  // than fail a test run.
  static_assert(!std::is_constructible_v<TPrinter>, "the abstract printer must not be constructible");
  EXPECT_EQ(ThrownMessage<std::invalid_argument>([] { TPaperSize paper(nullptr); }),
            "TMediaSize.Create, aOwner must be defined!");
}

TEST(PrinterList, NoPrinterInstalled) {
  RecordingPrinter printer({});
  EXPECT_TRUE(printer.Printers().Empty());
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_EQ(printer.PrinterName(), "");
  EXPECT_EQ(printer.PageWidth(), 0);
  EXPECT_EQ(printer.PageHeight(), 0);
  // Settings and selection report an empty list with different messages, so the two texts are
  // checked separately.
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetCopies(2); }), "No printers found.");
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinterIndex(0); }), "No printers defined!");
  printer.SetPrinterIndex(-1);  // already -1: nothing happens
  // The setup delivers no papers, so these three names come from the printer object's own
  // fallback.
  EXPECT_EQ(printer.PaperSize().SupportedPapers(), (Calls{"Letter", "A4", "Legal"}));
  printer.SetPrinter("anything");  // an empty list changes nothing and raises nothing
  EXPECT_EQ(printer.PrinterIndex(), -1);
}

TEST(PrinterList, AListThatCouldNotBeReadIsReadAgainNotTakenAsEmpty) {
  RecordingSetup setup = ThreePrinters();
  // The first enumeration adds the entry "half read" and then raises. The second read must
  // enumerate again and return the three real names without that leftover.
  setup.enum_failures = 1;
  RecordingPrinter printer(setup);
  EXPECT_THROW(printer.Printers(), EPrinter);
  EXPECT_EQ(printer.Printers().Names(), (Calls{"Bravo", "Alpha", "Charlie"}));
}

TEST(PrinterList, IsEnumeratedOnceWithTheDefaultFirstAndSelected) {
  RecordingPrinter printer(ThreePrinters());
  EXPECT_EQ(printer.Printers().Names(), (Calls{"Bravo", "Alpha", "Charlie"}));
  // One enumeration and one selection cover the whole first read. The later Printers, PrinterIndex
  // and PrinterName calls answer from that state and record nothing.
  EXPECT_EQ(printer.Take(), (Calls{"DoEnumPrinters", "DoSetPrinter(Bravo)", "PrinterSelected"}));
  printer.Printers();
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_EQ(printer.PrinterName(), "Bravo");
  EXPECT_TRUE(printer.Take().empty());
}

TEST(PrinterSelection, ByNameIgnoresLetterCaseAndPassesTheNameAsWritten) {
  RecordingPrinter printer(ThreePrinters());
  printer.Printers();
  printer.Take();
  printer.SetPrinter("cHARLIE");
  // The backend receives the caller's spelling, not the listed one, so its own lookup has to
  // ignore case as well to arrive at index 2.
  EXPECT_EQ(printer.Take(), (Calls{"DoSetPrinter(cHARLIE)", "PrinterSelected"}));
  EXPECT_EQ(printer.PrinterIndex(), 2);
  printer.SetPrinter("Charlie");  // already selected: the backend is not asked again
  EXPECT_EQ(printer.Take(), (Calls{"PrinterSelected"}));
  printer.SetPrinter("");
  EXPECT_EQ(printer.PrinterIndex(), 2);
}

TEST(PrinterSelection, FailuresCarryTheirMessages) {
  RecordingSetup setup = ThreePrinters();
  // Alpha is listed but refused by the backend, while Delta is not listed at all; both end in the
  // same message, and Bravo from the first list read stays selected.
  setup.unselectable = {"Alpha"};
  RecordingPrinter printer(setup);
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinter("Delta"); }),
            "Printer \"Delta\" doesn't exist.");
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinter("Alpha"); }),
            "Printer \"Alpha\" doesn't exist.");
  EXPECT_EQ(printer.PrinterName(), "Bravo");
  // With three printers the valid indexes are 0 to 2. -1 is left out because it stands for the
  // default printer, so -2 is the first value too low and 3 the first too high.
  for (int index : {-2, 3, 99}) {
    EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinterIndex(index); }), "Printer index out of range!")
        << index;
  }
  printer.BeginDoc();
  // Index 2 is in range and an unknown bin is otherwise only logged, so these errors can come only
  // from the running job. The refused calls leave that job intact for EndDoc.
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinterIndex(2); }), "Printer is printing");
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.Refresh(); }), "Printer is printing");
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetCopies(2); }), "Printer is printing");
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetBinName("x"); }), "Printer is printing");
  printer.EndDoc();
}

TEST(PrinterSelection, MinusOneBeforeAnySelectionChangesNothingAndReadsAsTheDefault) {
  RecordingPrinter printer(ThreePrinters());
  // With nothing selected yet the index is already -1, so not even the list is read. The
  // PrinterIndex call below triggers that read, which selects Bravo at 0.
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.Take(), Calls{});
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_EQ(printer.PrinterName(), "Bravo");
}

TEST(PrinterSelection, StarReEnumeratesAndSelectsTheDefault) {
  RecordingPrinter printer(ThreePrinters());
  printer.SetPrinter("Charlie");
  printer.Take();
  printer.SetPrinterIndex(-1);
  // Bravo is selected twice: the re-read list picks its default as on a first read, and then the
  // request for the default selects it explicitly.
  EXPECT_EQ(printer.Take(), (Calls{"DoResetPrintersList", "DoEnumPrinters", "DoSetPrinter(Bravo)",
                                   "PrinterSelected", "DoSetPrinter(Bravo)", "PrinterSelected"}));
  EXPECT_EQ(printer.PrinterIndex(), 0);
}

TEST(PrinterSelection, ADefaultThatCannotBeSelectedFailsTheFirstListRead) {
  // Unlike a failed enumeration, a failed default selection keeps the list, so the second Printers
  // call returns all three entries without raising.
  RecordingSetup setup = ThreePrinters();
  setup.unselectable = {"Bravo"};
  RecordingPrinter printer(setup);
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.Printers(); }), "Printer \"Bravo\" doesn't exist.");
  EXPECT_EQ(printer.Printers().Count(), 3);  // the list was read; only the selection failed
}

TEST(PrinterSelection, StarThatCannotSelectTheDefaultKeepsThePreviousPrinter) {
  RecordingSetup setup = ThreePrinters();
  // SetPrinter("Alpha") uses the first allowance when the list is read, and the re-read for "*"
  // uses the second. The explicit selection of Bravo then finds 0 left and fails, so Alpha is
  // selected again.
  setup.allowed_selections = {{"Bravo", 2}};  // the first list read and the re-read of "*" succeed
  RecordingPrinter printer(setup);
  printer.SetPrinter("Alpha");
  printer.Take();
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinter("*"); }), "Unable to set default printer!");
  // The last entry puts Alpha back without a PrinterSelected after it, so going back to the old
  // printer is not announced as a new selection.
  EXPECT_EQ(printer.Take(), (Calls{"DoResetPrintersList", "DoEnumPrinters", "DoSetPrinter(Bravo)",
                                   "PrinterSelected", "DoSetPrinter(Bravo)", "DoSetPrinter(Alpha)"}));
  EXPECT_EQ(printer.PrinterName(), "Alpha");
}

TEST(PrinterSelection, RefreshReselectsThePreviousPrinterByName) {
  RecordingPrinter printer(ThreePrinters());
  printer.SetPrinter("Charlie");
  printer.Take();
  printer.Refresh();
  // The old selection still stands while the list is read, so no default selection runs in between.
  EXPECT_EQ(printer.Take(),
            (Calls{"DoResetPrintersList", "DoEnumPrinters", "DoSetPrinter(Charlie)", "PrinterSelected"}));
  EXPECT_EQ(printer.PrinterName(), "Charlie");
}

// The floor of 1 holds in both directions: 0 and -5 leave the backend's field at 1, and a 0
// planted directly in that field is read back as 1.
TEST(PrinterSettings, CopiesNeverBelowOne) {
  RecordingPrinter printer(ThreePrinters());
  printer.SetCopies(0);
  EXPECT_EQ(printer.copies, 1);
  printer.SetCopies(-5);
  EXPECT_EQ(printer.copies, 1);
  printer.copies = 0;
  EXPECT_EQ(printer.Copies(), 1);
  printer.SetCopies(3);
  EXPECT_EQ(printer.Copies(), 3);
}

}  // namespace
}  // namespace korvalen::printer::test
