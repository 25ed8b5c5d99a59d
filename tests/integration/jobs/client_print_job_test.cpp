// One job of a download, from its printer record to the device, on the shared test cupsd.
#include <fcntl.h>
#include <sys/stat.h>

#include <future>

#include "common/convert_error.h"
#include "jobs_test.h"
#include "platform/linux/linux_unique_fd.h"
#include "support/cups_capture.h"
#include "support/scoped_env.h"

namespace korvalen::jobs::test {
namespace {

using korvalen::test::CaptureFolder;

TEST_F(JobsTest, RawContentGoesByteForByteToTheNamedPrinterOncePerCopy) {
  printer::test::TestQueue queue("jobs-raw", "raw");
  ASSERT_TRUE(queue.created()) << queue.error();
  CaptureFolder capture(queue.capture());
  const std::string label = std::string("^XA^FO10,10^FDraw\x01\x02\xff^FS^XZ", 27);
  Run(MakeJob("PCC=2|" + label, 1, "jobs-raw"));
  auto jobs = capture.WaitForNew(2);
  EXPECT_EQ(jobs[0].data, label);
  EXPECT_EQ(jobs[1].data, label);
  EXPECT_TRUE(ui_.shown().empty());
  EXPECT_EQ(closed_, 0);
}

TEST_F(JobsTest, AMissingPrinterIsReportedUnlessTheRecordAllowsTheDefault) {
  Run(MakeJob("raw data", 1, "HP LaserJet|0"));
  EXPECT_EQ(ui_.Texts(),
            std::vector<std::string>{
                "The specified printer name \"HP LaserJet\" does not exist or is not installed in this "
                "machine."});
  EXPECT_EQ(closed_, 1);

  CaptureFolder office(Env(), "office-600");
  Run(MakeJob("fallback data", 1, "HP LaserJet|1|def|def|0"));
  EXPECT_EQ(office.WaitForNew(1)[0].data, "fallback data");
  EXPECT_EQ(ui_.shown().size(), 1u);
}

TEST_F(JobsTest, AnUnknownPaperNamesThePrinterAndPrintsNothing) {
  CaptureFolder office(Env(), "office-600");
  Run(MakeJob("never printed", 1, "office-600|0|def|NoSuchPaper"));
  ASSERT_EQ(ui_.shown().size(), 1u);
  EXPECT_EQ(ui_.Texts()[0].rfind("Printer Name: \"office-600\" - Error: ", 0), 0u) << ui_.Texts()[0];
  EXPECT_NE(ui_.Texts()[0].find("NoSuchPaper"), std::string::npos);
  EXPECT_EQ(closed_, 1);
  EXPECT_TRUE(office.NewOnceDrained().empty());
}

TEST_F(JobsTest, ACustomPaperFieldSetsTheSizeInPrinterDots) {
  korvalen::test::TempDir temp;
  korvalen::test::ScopedEnv env;
  env.Set("TMPDIR", temp.path());
  Run(MakeJob("qvbPF:page.wtxt|x", 1, "office-600|0|def|PW=8.5;PH=11"));
  EXPECT_EQ(carried_.custom_paper, (CustomPaperSize{5100, 6600}));
  Run(MakeJob("qvbPF:page.wtxt|x", 1,
              "office-600|0|def|pw=8.5;PH=11"));  // passes the presence test, no width
  EXPECT_EQ(carried_.custom_paper, (CustomPaperSize{0, 0}));
}

TEST_F(JobsTest, ADuplexFieldHoldsOnlyWhileTheJobPrints) {
  korvalen::test::TempDir temp;
  korvalen::test::ScopedEnv env;
  env.Set("TMPDIR", temp.path());
  std::string during;
  paths_.text = [&](const PrintTarget&, JobFile&, int) {
    during = Cups({"lpoptions", "-p", "office-600"}).out;
  };
  Run(MakeJob("qvbPF:duplex.wtxt|text", 1, "office-600|0|def|def|2"));
  EXPECT_NE(during.find("sides=two-sided-long-edge"), std::string::npos) << during;
  auto after = Cups({"lpoptions", "-p", "office-600"}).out;
  EXPECT_EQ(after.find("two-sided"), std::string::npos) << after;
  // The user had no duplex setting of their own, and has none after the job.
  const std::filesystem::path own = Home() / ".cups/lpoptions";
  const std::string stored = std::filesystem::exists(own) ? korvalen::test::ReadFile(own) : "";
  EXPECT_EQ(stored.find("sides"), std::string::npos) << stored;
  EXPECT_TRUE(ui_.shown().empty());
}

TEST_F(JobsTest, ADuplexDefaultGoesBackOnThePrinterItWasChangedOnWhenTheJobFallsBack) {
  // The missing printer's duplex field changes the printer selected before; the job prints on the default.
  korvalen::test::TempDir temp;
  korvalen::test::ScopedEnv env;
  env.Set("TMPDIR", temp.path());
  paths_.text = [](const PrintTarget&, JobFile&, int) {};
  Run(MakeJob("qvbPF:first.wtxt|text", 1, "everywhere"));
  Run(MakeJob("qvbPF:second.wtxt|text", 1, "No Such Printer|1|def|def|2"));
  EXPECT_TRUE(ui_.shown().empty());
  for (const char* queue : {"everywhere", "office-600"}) {
    const auto options = Cups({"lpoptions", "-p", queue}).out;
    EXPECT_EQ(options.find("sides=two-sided"), std::string::npos) << queue << ": " << options;
  }
}

TEST_F(JobsTest, DevicePathsNeverOverwriteFiles) {
  korvalen::test::TempDir dir;
  korvalen::test::WriteFile(dir / "precious", "keep");
  Run(MakeJob("PCC=2|overwrite", 2, (dir / "precious").string()));
  EXPECT_EQ(korvalen::test::ReadFile(dir / "precious"), "keep");
  EXPECT_EQ(ui_.Texts(),
            std::vector<std::string>{"Could not print to port \"" + (dir / "precious").string() + "\""});
  EXPECT_EQ(closed_, 1);
}

TEST_F(JobsTest, NetworkAndSerialRecordsNeedTheirFieldCounts) {
  Run(MakeJob("x", 3, "/dev/ttyS0|9600|8|0|0"));
  Run(MakeJob("x", 4, "127.0.0.1|9100"));
  EXPECT_EQ(ui_.Texts(), (std::vector<std::string>{"Invalid Serial port info.",
                                                   "Invalid Network (IP/Ethernet) Printer info."}));
  EXPECT_EQ(closed_, 2);
  EXPECT_THROW(Run(MakeJob("x", 4, "127.0.0.1||91OO")), EConvertError);
}

TEST_F(JobsTest, ANetworkRecordUsesTheSecondFieldWhenTheFirstIsEmpty) {
  CaptureFolder listener(Env().dir() / "capture" / "label-socket");
  Run(MakeJob("^XAnet^XZ", 4, "|127.0.0.1|" + std::to_string(Env().SocketListenerPort())));
  EXPECT_EQ(listener.WaitForNew(1)[0].data, "^XAnet^XZ");
  EXPECT_TRUE(ui_.shown().empty());
}

TEST_F(JobsTest, ACancelledPrintDialogPrintsNothingAndAnUnknownKindDoesNothing) {
  CaptureFolder office(Env(), "office-600");
  Run(MakeJob("dialog", 5));
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(carried_.print_dialog_used);
  Run(MakeJob("kind seven", 7, "whatever"));
  Run({"x", 1, 0});  // a record of no bytes
  EXPECT_EQ(closed_, 1);
  EXPECT_TRUE(office.NewOnceDrained().empty());
}

TEST_F(JobsTest, AConfirmedPrintDialogPrintsOnTheChosenPrinterWithItsCopies) {
  printer::test::TestQueue queue("jobs-dialog", "raw");
  CaptureFolder capture(queue.capture());
  int index = -1;
  for (int i = 0; i < printer_.get().Printers().Count(); ++i)
    if (printer_.get().Printers().Name(i) == "jobs-dialog") index = i;
  ASSERT_GE(index, 0);
  ui_.ChooseInPrintDialog(platform::PrintDialogChoice{index, 2, {}});
  Run(MakeJob("chosen", 5));
  auto jobs = capture.WaitForNew(2);
  EXPECT_EQ(jobs[0].data, "chosen");
  EXPECT_TRUE(carried_.print_dialog_used);
  EXPECT_EQ(closed_, 0);
}

TEST_F(JobsTest, AJobOutsideTheDataIsRefused) {
  EXPECT_THROW(ProcessClientPrintJob(run_, carried_, paths_, "short", 2, 10, 1), std::out_of_range);
  EXPECT_THROW(ProcessClientPrintJob(run_, carried_, paths_, "short", 0, 3, SIZE_MAX - 1), std::out_of_range);
}

}  // namespace
}  // namespace korvalen::jobs::test
