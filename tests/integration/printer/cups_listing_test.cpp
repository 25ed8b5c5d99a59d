// The CUPS backend's printer list, capabilities and facts against the shared cupsd.
#include <cups/cups.h>

#include "cups_test.h"
#include "printer/cups/cups_printer.h"
#include "printer/paper_size.h"
#include "printer/printer_defaults.h"
#include "printer/printer_error.h"

namespace korvalen::printer::test {
namespace {

using Names = std::vector<std::string>;

class CupsListing : public CupsTest {};

TEST_F(CupsListing, ListsEveryQueueWithTheDefaultFirst) {
  TCupsPrinter printer;
  const PrinterList& list = printer.Printers();
  EXPECT_EQ(list.Name(0), Env().DefaultQueue());
  // The list may hold more than the shared queues, for instance those that other tests create, so
  // each name is looked up instead of comparing whole lists.
  for (const auto& queue : Env().QueueNames()) EXPECT_GE(list.IndexOf(queue), 0) << queue;
  // No printer was selected, so the object stands on the first entry, which is the default queue.
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_EQ(printer.PrinterName(), Env().DefaultQueue());
}

TEST_F(CupsListing, PpdQueueOffersItsPapersTraysAndResolutionByTheirHumanNames) {
  TCupsPrinter printer;
  printer.SetPrinter("office-600");
  EXPECT_EQ(printer.PaperSize().SupportedPapers(), (Names{"A4", "US Letter", "US Legal"}));
  EXPECT_EQ(printer.SupportedBins().Names(), (Names{"Tray 1", "Tray 2", "Manual Feed"}));
  EXPECT_TRUE(printer.SupportedMediaTypes().Empty());
  EXPECT_EQ(printer.XDPI(), 600);
  EXPECT_EQ(printer.YDPI(), 600);
  EXPECT_EQ(printer.PaperSize().DefaultPaperName(), "A4");
  EXPECT_EQ(printer.PaperSize().PaperName(), "A4");
  EXPECT_EQ(printer.BinName(), "Tray 1");
  // A4 is 210 x 297 mm with 12-point (4.23 mm) margins: 4961 x 7016 pixels at 600 dpi, 100 on each side.
  TPaperRect rect = printer.PaperSize().PaperRect();
  // 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7, both rounded up here. The margin is
  // 12 / 72 * 600 = 100 pixels.
  EXPECT_EQ(rect.PhysicalRect, (TRect{0, 0, 4961, 7016}));
  EXPECT_EQ(rect.WorkRect, (TRect{100, 100, 4861, 6916}));
  // The page size is that of the printable area, not of the sheet: 4861 - 100 = 4761 and 6916 -
  // 100 = 6816. Landscape swaps the two.
  EXPECT_EQ(printer.PageWidth(), 4761);
  EXPECT_EQ(printer.PageHeight(), 6816);
  printer.SetOrientation(TPrinterOrientation::Landscape);
  EXPECT_EQ(printer.PageWidth(), 6816);
  EXPECT_EQ(printer.PageHeight(), 4761);
  printer.PaperSize().SetPaperName("us letter");
  EXPECT_EQ(printer.PaperSize().PaperName(), "US Letter");
  EXPECT_EQ(printer.GetManufacturer(), "TestMaker");
  EXPECT_TRUE(PrinterSupportsDuplex(printer));
  printer.SetRawMode(true);
  // Raw mode leaves the selected paper without a rectangle, so asking for the page width throws.
  // The message names the paper by its listed spelling.
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.PageWidth(); }),
            "The paper \"US Letter\" has no defined rectangle!");
}

TEST_F(CupsListing, RawQueueHasNoTraysAndFallsBackToTheBuiltInPapers) {
  TCupsPrinter printer;
  printer.SetPrinter("raw-capture");
  EXPECT_TRUE(printer.SupportedBins().Empty());
  EXPECT_EQ(printer.PaperSize().SupportedPapers(), (Names{"Letter", "A4", "Legal"}));
  EXPECT_EQ(printer.XDPI(), 300);  // the queue states no resolution
  // 8.5 inches at 300 dpi, the full width of the built-in Letter: no margins are taken off here.
  EXPECT_EQ(printer.PageWidth(), 2550);
  EXPECT_TRUE(printer.GetIsRaw());
  EXPECT_FALSE(PrinterSupportsDuplex(printer));
  // Setting a tray on a queue that has none is ignored rather than refused. The expected text is
  // what ThrownMessage returns when the call does not throw.
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetBinName("Tray 1"); }), "<nothing thrown>");
}

TEST_F(CupsListing, FactsOfTheSharedQueues) {
  struct Case {
    std::string queue;
    bool raw;
    bool bidi;
  };
  TCupsPrinter printer;
  // One object visits the four queues in turn, so facts kept from the previous queue would show up
  // as a mismatch. The capture, socket and IPP Everywhere queues alike count as local.
  for (const Case& c : {Case{"raw-capture", true, false}, Case{"office-600", false, false},
                        Case{"label-socket", true, false}, Case{"everywhere", false, true}}) {
    printer.SetPrinter(c.queue);
    EXPECT_EQ(printer.GetPort(), Env().Queue(c.queue).device_uri) << c.queue;
    EXPECT_EQ(printer.GetIsRaw(), c.raw) << c.queue;
    EXPECT_EQ(printer.GetIsBidi(), c.bidi) << c.queue;
    EXPECT_EQ(printer.GetPrinterType(), TPrinterType::Local) << c.queue;
    EXPECT_TRUE(printer.GetIsConnected()) << c.queue;
    EXPECT_FALSE(printer.GetIsFax()) << c.queue;
    // Compared with Stopped rather than with an idle state, because a queue that is busy printing
    // is fine here too.
    EXPECT_NE(printer.GetPrinterState(), TPrinterState::Stopped) << c.queue;
    EXPECT_TRUE(printer.GetCanPrint()) << c.queue;
  }
}

TEST_F(CupsListing, RemoteSharedAndUnsharedQueues) {
  korvalen::test::TempDir dir;
  // CUPS marks a queue as remote when its PPD has the APRemoteQueueID attribute, even with an
  // empty value. That flag is what must turn the type into Network.
  TestQueue remote("kv-remote", OfficePpdWith(dir, "*APRemoteQueueID: \"\"\n").string());
  TestQueue shared("kv-shared", "raw", {"-o", "printer-is-shared=true"});
  TestQueue unshared("kv-unshared", "raw", {"-o", "printer-is-shared=false"});
  ASSERT_TRUE(remote.created() && shared.created() && unshared.created())
      << remote.error() << shared.error() << unshared.error();
  TCupsPrinter printer;
  printer.SetPrinter("kv-remote");
  EXPECT_EQ(printer.GetPrinterType(), TPrinterType::Network);
  printer.SetPrinter("kv-shared");
  EXPECT_EQ(printer.GetPrinterType(), TPrinterType::Local);
  EXPECT_TRUE(printer.GetShared());
  printer.SetPrinter("kv-unshared");
  EXPECT_FALSE(printer.GetShared());
}

TEST_F(CupsListing, StoppedAndRejectingQueuesReportTheirStateAndRefuseJobs) {
  TestQueue stopped("kv-stopped", "raw");
  TestQueue rejecting("kv-rejecting", "raw");
  ASSERT_TRUE(stopped.created() && rejecting.created()) << stopped.error() << rejecting.error();
  // The reasons given with -r are expected word for word in the exceptions below, so these strings
  // and the messages have to change together.
  ASSERT_EQ(Cups({"cupsdisable", "-r", "out of toner", "kv-stopped"}).exit_code, 0);
  ASSERT_EQ(Cups({"cupsreject", "-r", "maintenance", "kv-rejecting"}).exit_code, 0);
  TCupsPrinter printer;
  printer.SetRawMode(true);
  printer.SetPrinter("kv-stopped");
  EXPECT_EQ(printer.GetPrinterState(), TPrinterState::Stopped);
  EXPECT_FALSE(printer.GetCanPrint());
  EXPECT_FALSE(printer.GetIsConnected());
  // Bit 0 of the status word is set for a stopped printer.
  EXPECT_NE(printer.GetStatus() & 1u, 0u);
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.BeginDoc(); }),
            "Printer \"kv-stopped\" is stopped: out of toner.");
  printer.Abort();
  printer.SetPrinter("kv-rejecting");
  EXPECT_FALSE(printer.GetIsConnected());
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.BeginDoc(); }),
            "Printer \"kv-rejecting\" is not accepting jobs: maintenance.");
  printer.Abort();
  // A stopped CUPS queue still accepts jobs and holds them until it is enabled again. An empty
  // list therefore shows that BeginDoc refused before it left a job behind.
  EXPECT_EQ(Cups({"lpstat", "-o", "kv-stopped"}).out, "");  // no job was left waiting in the queue
}

TEST_F(CupsListing, NamesCupsCannotHoldAreReportedAsMissing) {
  TCupsPrinter printer;
  // CUPS allows neither spaces nor quotes in a queue name and limits it to 127 characters, which
  // the third name exceeds with 200. Such names must give the ordinary error for a missing
  // printer.
  for (const std::string& name :
       {std::string("office 600"), std::string("office\"600"), std::string(200, 'q')}) {
    EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinter(name); }),
              "Printer \"" + name + "\" doesn't exist.");
    EXPECT_FALSE(SelectPrinterByName(printer, name));
  }
  // None of the failed attempts may change the selection, so the default queue is still current.
  EXPECT_EQ(printer.PrinterName(), Env().DefaultQueue());
}

TEST_F(CupsListing, NonAsciiQueueNamesWork) {
  TestQueue queue("Drucker-Büro-Étage", "raw");
  ASSERT_TRUE(queue.created()) << queue.error();
  TCupsPrinter printer;
  printer.SetPrinter("Drucker-Büro-Étage");
  EXPECT_EQ(printer.PrinterName(), "Drucker-Büro-Étage");
  // The port is the queue's device URI: the capture backend's scheme followed by the folder it
  // writes to.
  EXPECT_EQ(printer.GetPort(), "korvalen-capture:" + queue.capture().string());
}

TEST_F(CupsListing, AQueueDeletedAfterListingIsMissingAtSelectionAndAtPrinting) {
  // Held by pointer so that reset() can remove the queue in the middle of the test, while the
  // printer object still has it selected.
  auto queue = std::make_unique<TestQueue>("kv-vanishing", "raw");
  ASSERT_TRUE(queue->created()) << queue->error();
  TCupsPrinter printer;
  printer.SetRawMode(true);
  printer.SetPrinter("kv-vanishing");
  EXPECT_GE(printer.Printers().IndexOf("kv-vanishing"), 0);
  queue.reset();
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.BeginDoc(); }), "Printer \"kv-vanishing\" doesn't exist.");
  printer.Abort();
  printer.SetPrinter("raw-capture");
  // Selecting by name must fail too, although this same object listed the queue earlier.
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { printer.SetPrinter("kv-vanishing"); }),
            "Printer \"kv-vanishing\" doesn't exist.");
}

TEST_F(CupsListing, CupsdNotRunningGivesAClearErrorAtOnce) {
  // A loopback port with nothing behind it.
  cupsSetServer("127.0.0.1:9");
  TCupsPrinter printer;
  // The printer object is built with the server already out of reach, outside the lambda:
  // construction must not throw, and the error comes with the first request for the list. The test
  // checks just the start of the message, as the rest gives the cause.
  const std::string message = ThrownMessage<EPrinter>([&] { printer.Printers(); });
  cupsSetServer(nullptr);
  EXPECT_EQ(message.rfind("Unable to list the printers: ", 0), 0u) << message;
}

}  // namespace
}  // namespace korvalen::printer::test
