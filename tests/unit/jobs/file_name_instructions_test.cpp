/*
 * Checks how print instructions are read out of a file name: the copy count, the printer name, the
 * keep marker and the extension. ReadCopyInstruction also returns the name without its count, and
 * PrintToPrinterName takes a name together with the path, where the count may still be present.
 */
#include "jobs/file_name_instructions.h"

#include <gtest/gtest.h>

#include "common/convert_error.h"
#include "rawout/copy_prefix.h"

namespace korvalen::jobs {
namespace {

// Only the first marker is consumed: PFC=2aPFC=5.wpdf gives 2 and leaves aPFC=5.wpdf. The marker
// is case-sensitive and its absence means one copy. 9999 is the highest count accepted; a marker
// without digits raises EConvertError.
TEST(ReadCopyInstruction, TakesTheFirstCountAndRemovesIt) {
  struct Case {
    const char* name;
    int copies;
    const char* rest;
  };
  const Case cases[] = {
      {"PFC=3report.wtxt", 3, "report.wtxt"},
      {"report.wtxt", 1, "report.wtxt"},
      {"x_PRINT_TO_LaserPFC=12.wtif", 12, "x_PRINT_TO_Laser.wtif"},
      {"PFC=2aPFC=5.wpdf", 2, "aPFC=5.wpdf"},
      {"pfc=4.wpdf", 1, "pfc=4.wpdf"},
  };
  for (const auto& c : cases) {
    CopyInstruction got = ReadCopyInstruction(c.name);
    EXPECT_EQ(got.copies, c.copies) << c.name;
    EXPECT_EQ(got.name, c.rest) << c.name;
  }
  EXPECT_THROW(ReadCopyInstruction("PFC=x.wtxt"), EConvertError);
  EXPECT_THROW(ReadCopyInstruction("PFC=10000x.wtxt"), rawout::ETooManyCopies);
  EXPECT_EQ(ReadCopyInstruction("PFC=9999x.wtxt").copies, 9999);
}

TEST(CleanFileName, TurnsEverySeparatorIntoAnUnderscore) {
  EXPECT_EQ(CleanFileName("a/b\\c.wtxt"), "a_b_c.wtxt");
  EXPECT_EQ(CleanFileName("../../etc/passwd"), ".._.._etc_passwd");
}

// The name ends at the last dot, so Office.Floor2.wtxt yields Office.Floor2. BACKSLASHCHAR is
// replaced in upper or lower case, while the rest of the name keeps its own.
TEST(PrintToPrinterName, RunsToTheExtensionAndSpellsBackslashes) {
  auto name = [](const char* file) { return PrintToPrinterName(file, std::filesystem::path("/t") / file); };
  EXPECT_EQ(name("02_PFC=2DEL=F_PRINT_TO_BACKSLASHCHARBACKSLASHCHARserverBACKSLASHCHARLabel Printer.wpdf"),
            "\\\\server\\Label Printer");
  EXPECT_EQ(name("x_PRINT_TO_Default.wpdf"), "Default");
  EXPECT_EQ(name("x_PRINT_TO_default.wpdf"), "default");
  EXPECT_EQ(name("x_PRINT_TO_backslashcharq.wpdf"), "\\q");
  EXPECT_EQ(name("x_PRINT_TO_Office.Floor2.wtxt"), "Office.Floor2");
  EXPECT_EQ(name("plain.wpdf"), std::nullopt);
  // The copy count is removed from the name first; the path keeps it.
  EXPECT_EQ(PrintToPrinterName("PFC=2_PRINT_TO_Laser.wtif", "/t/PFC=2_PRINT_TO_Laser.wtif"), "Laser");
}

// DEL=F matches in upper or lower case. A leading dot begins a name, not an extension, and dots in
// directories do not count.
TEST(FileNames, KeepMarkerAndExtension) {
  EXPECT_TRUE(KeepFileAfterPrinting("/tmp/invoiceDEL=F.wpdf"));
  EXPECT_TRUE(KeepFileAfterPrinting("/tmp/x.dir/a del=f b.wtxt"));
  EXPECT_FALSE(KeepFileAfterPrinting("/tmp/invoice.wpdf"));
  EXPECT_EQ(LowerCaseExtension("/t/a.WPDF"), ".wpdf");
  EXPECT_EQ(LowerCaseExtension("/t/a.b.Wtxt"), ".wtxt");
  EXPECT_EQ(LowerCaseExtension("/t/.wpdf"), "");
  EXPECT_EQ(LowerCaseExtension("/t/noext"), "");
  EXPECT_EQ(LowerCaseExtension("/t.d/noext"), "");
}

}  // namespace
}  // namespace korvalen::jobs
