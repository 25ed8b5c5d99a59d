// The printer defaults on CUPS: the user's saved duplex default, the user's default printer and selection
// by a job's printer name, each read back with the CUPS tools.
#include "printer/printer_defaults.h"

#include "cups_test.h"
#include "printer/cups/cups_graphic_printer.h"
#include "printer/settings_undo.h"
#include "support/cups_capture.h"

namespace korvalen::printer::test {
namespace {

class PrinterDefaults : public CupsTest {};

std::string SavedOptions(const std::string& queue) {
  return CupsTest::Cups({"lpoptions", "-p", queue}).out;
}

// What the user's own file holds; libcups's listing mixes in what the scheduler says.
std::string UserFile() {
  const std::filesystem::path file = CupsTest::Home() / ".cups/lpoptions";
  return std::filesystem::exists(file) ? korvalen::test::ReadFile(file) : "";
}

TEST_F(PrinterDefaults, DuplexDefaultIsChangedAndPutBack) {
  TCupsGraphicPrinter printer;
  printer.SetPrinter("office-600");
  EXPECT_EQ(SetPrinterDuplex(printer, 0), 0);
  EXPECT_EQ(SetPrinterDuplex(printer, 4), 0);
  EXPECT_FALSE(std::filesystem::exists(Home() / ".cups/lpoptions"));

  std::vector<bool> own;
  const auto told = [&](int32_t, bool users_own) { own.push_back(users_own); };
  const int previous = SetPrinterDuplex(printer, DMDUP_VERTICAL, told);
  EXPECT_EQ(previous, DMDUP_SIMPLEX);
  EXPECT_NE(SavedOptions("office-600").find("sides=two-sided-long-edge"), std::string::npos)
      << SavedOptions("office-600");
  // Saving one option does not make the scheduler's default printer the user's own choice.
  EXPECT_EQ(korvalen::test::ReadFile(Home() / ".cups/lpoptions").find("Default"), std::string::npos);
  // The job path re-reads the printer after the change; its jobs then carry the new default.
  printer.Refresh();
  printer.SetPrinter("office-600");
  EXPECT_EQ(printer.GetDefaultDuplex(), TDuplexMode::LongEdge);
  korvalen::test::CaptureFolder capture(Env(), "office-600");
  printer.BeginDoc();
  printer.NewPage();
  printer.EndDoc();
  EXPECT_TRUE(capture.WaitForNew(1).at(0).HasOption("Duplex=DuplexNoTumble"));

  EXPECT_EQ(SetPrinterDuplex(printer, previous, told), DMDUP_VERTICAL);
  EXPECT_NE(SavedOptions("office-600").find("sides=one-sided"), std::string::npos)
      << SavedOptions("office-600");
  // The first value came from the printer, the second was the user's own.
  EXPECT_EQ(own, (std::vector<bool>{false, true}));
}

// A setting the user never had is put back by removing the stored one, so that the queue's own default
// reaches the user again; a setting of the user's own goes back to its value.
TEST_F(PrinterDefaults, PuttingBackADuplexDefaultRestoresWhatTheUserHad) {
  struct Case {
    const char* user_file;
    const char* after;
  };
  for (const Case& c : {Case{"", ""}, Case{"Dest raw-capture copies=2\n", "Dest raw-capture copies=2\n"},
                        Case{"Dest office-600 sides=two-sided-short-edge copies=2\n",
                             "Dest office-600 copies=2 sides=two-sided-short-edge\n"}}) {
    std::filesystem::create_directories(Home() / ".cups");
    korvalen::test::WriteFile(Home() / ".cups/lpoptions", c.user_file);
    std::optional<std::string> entry;
    SetNamedPrinterDefaultValue("office-600", DM_DUPLEX, DMDUP_VERTICAL, [&](int32_t previous, bool own) {
      entry = DuplexUndoEntry("office-600", own ? std::optional(previous) : std::nullopt);
    });
    ASSERT_TRUE(entry);
    EXPECT_NE(UserFile().find("sides=two-sided-long-edge"), std::string::npos) << UserFile();
    EXPECT_TRUE(UndoSettingChange(*entry));
    EXPECT_EQ(UserFile(), c.after) << c.user_file;
  }
}

TEST_F(PrinterDefaults, PuttingBackTheDefaultPrinterRestoresWhetherTheUserChoseOne) {
  EXPECT_FALSE(UserChoseDefaultPrinter());
  ASSERT_TRUE(SetDefaultPrinter("raw-capture"));
  EXPECT_TRUE(UserChoseDefaultPrinter());
  EXPECT_TRUE(UndoSettingChange(DefaultPrinterUndoEntry(std::nullopt)));
  EXPECT_FALSE(UserChoseDefaultPrinter());
  EXPECT_EQ(UserFile().find("Default"), std::string::npos) << UserFile();
  EXPECT_EQ(Cups({"lpstat", "-d"}).out, "system default destination: " + Env().DefaultQueue() + "\n");

  ASSERT_TRUE(SetDefaultPrinter("raw-capture"));
  EXPECT_TRUE(UndoSettingChange(DefaultPrinterUndoEntry("office-600")));
  EXPECT_NE(UserFile().find("Default office-600"), std::string::npos) << UserFile();
}

TEST_F(PrinterDefaults, FieldsAPrinterDoesNotCarryAreNotStored) {
  TCupsGraphicPrinter printer;
  printer.SetPrinter("raw-capture");  // no duplex unit
  EXPECT_EQ(SetPrinterDuplex(printer, DMDUP_VERTICAL), -1);
  printer.SetPrinter("office-600");
  EXPECT_EQ(SetPrinterDefaultValue(printer, DM_SCALE, 50), -1);
  EXPECT_FALSE(std::filesystem::exists(Home() / ".cups/lpoptions"));
  EXPECT_EQ(SetPrinterDefaultValue(printer, DM_COPIES, 3), 1);
  EXPECT_NE(SavedOptions("office-600").find("copies=3"), std::string::npos) << SavedOptions("office-600");
  printer.Refresh();
  EXPECT_EQ(printer.Copies(), 3);
}

TEST_F(PrinterDefaults, DefaultPrinterIsTheUsersOwn) {
  EXPECT_FALSE(SetDefaultPrinter("no-such-queue"));
  EXPECT_FALSE(std::filesystem::exists(Home() / ".cups/lpoptions"));
  ASSERT_TRUE(SetDefaultPrinter("raw-capture"));
  EXPECT_EQ(Cups({"lpstat", "-d"}).out, "system default destination: raw-capture\n");
  TCupsGraphicPrinter printer;
  EXPECT_EQ(printer.Printers().Name(0), "raw-capture");
  ASSERT_TRUE(SetDefaultPrinter(Env().DefaultQueue()));
  EXPECT_EQ(Cups({"lpstat", "-d"}).out, "system default destination: " + Env().DefaultQueue() + "\n");
}

TEST_F(PrinterDefaults, SelectPrinterByNameTakesDefaultOrAnExactName) {
  TCupsGraphicPrinter printer;
  EXPECT_TRUE(SelectPrinterByName(printer, "raw-capture"));
  EXPECT_EQ(printer.PrinterName(), "raw-capture");
  EXPECT_FALSE(SelectPrinterByName(printer, "RAW-capture"));
  EXPECT_EQ(printer.PrinterName(), "raw-capture");
  for (const char* word : {"DEFAULT", "Default", "default"}) {
    printer.SetPrinter("raw-capture");
    EXPECT_TRUE(SelectPrinterByName(printer, word));
    EXPECT_EQ(printer.PrinterName(), Env().DefaultQueue()) << word;
  }
}

}  // namespace
}  // namespace korvalen::printer::test
