// The process-wide printer object and what the CUPS printer does before it ever talks to cupsd.
#include <gtest/gtest.h>

#include "printer/cups/cups_printer.h"
#include "printer/printer_error.h"
#include "printer/printer_instance.h"
#include "recording_printer.h"
#include "support/scoped_env.h"

namespace korvalen::printer::test {
namespace {

TEST(ProcessPrinter, ExistsOnlyWhileItsOwnerLives) {
  EXPECT_THROW(Printer(), std::logic_error);
  {
    RecordingSetup setup;
    setup.printers = {"Solo"};
    ProcessPrinter owner(std::make_unique<RecordingPrinter>(setup));
    EXPECT_EQ(&Printer(), &owner.get());
    EXPECT_EQ(Printer().PrinterName(), "Solo");
    EXPECT_THROW(ProcessPrinter second(std::make_unique<RecordingPrinter>(setup)), std::logic_error);
  }
  EXPECT_THROW(Printer(), std::logic_error);
}

TEST(CupsPrinterOffline, IsMadeAndDestroyedWithoutASpoolerAndChecksRawModeFirst) {
  // Nothing listens there: the object is made, answers what needs no spooler and goes without an error.
  korvalen::test::ScopedEnv env;
  env.Set("CUPS_SERVER", "127.0.0.1:9");
  ProcessPrinter owner;
  size_t written = 7;
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { owner.get().Write("x", 1, written); }),
            "Printer is not in Raw Mode");
  owner.get().SetRawMode(true);
  EXPECT_EQ(ThrownMessage<EPrinter>([&] { owner.get().Canvas(); }), "Canvas not allowed in Raw Mode");
}

}  // namespace
}  // namespace korvalen::printer::test
