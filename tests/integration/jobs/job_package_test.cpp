// Single files and ZIP packages: names, copies, target printers, what is kept and what is removed.
#include <zip.h>

#include "common/convert_error.h"
#include "jobs_test.h"
#include "platform/temp_folder.h"
#include "support/cups_capture.h"
#include "support/scoped_env.h"

namespace korvalen::jobs::test {
namespace {

using korvalen::test::CaptureFolder;

std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
  korvalen::test::TempDir dir;
  int error = 0;
  zip_t* archive = zip_open((dir / "p.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : members)
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                 ZIP_FL_ENC_UTF_8);
  zip_close(archive);
  return korvalen::test::ReadFile(dir / "p.zip");
}

class JobPackageTest : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    env_.Set("TMPDIR", temp_.path());
  }
  std::filesystem::path Temp() const { return platform::PrivateTempFolder(); }
  korvalen::test::TempDir temp_;
  korvalen::test::ScopedEnv env_;
};

TEST_F(JobPackageTest, ASingleFilePrintsWithItsCopiesAndIsDeletedUnlessKept) {
  Run(MakeJob("qvbPF:PFC=3report.wtxt|hello", 0));
  Run(MakeJob("qvbPF:invoiceDEL=F.wpdf|%PDF", 0));
  Run(MakeJob("qvbPF:a/b\\c.wtxt|x", 0));
  EXPECT_EQ(printed_, (std::vector<std::string>{"text report.wtxt x3 on office-600",
                                                "pdf invoiceDEL=F.wpdf x1 on office-600",
                                                "text a_b_c.wtxt x1 on office-600"}));
  const std::filesystem::path run_folder = seen_paths_[0].parent_path();
  EXPECT_EQ(run_folder.parent_path(), Temp());
  EXPECT_TRUE(run_folder.filename().string().starts_with("run-")) << run_folder;
  EXPECT_FALSE(std::filesystem::exists(run_folder / "report.wtxt"));
  EXPECT_EQ(korvalen::test::ReadFile(run_folder / "invoiceDEL=F.wpdf"), "%PDF");
  EXPECT_FALSE(std::filesystem::exists(run_folder / "a_b_c.wtxt"));
}

// The spooler has read the file when the submission returns, so nothing of it needs to stay behind; the
// copies are one job's option, not one job each.
TEST_F(JobPackageTest, AnUnknownTypeGoesToTheSpoolerAsItIsInOneJob) {
  CaptureFolder office(Env(), "office-600");
  Run(MakeJob("qvbPF:PFC=2notes.txt|Plain text for the spooler's own filters.\n", 0));
  auto jobs = office.WaitForNew(1);
  EXPECT_EQ(jobs[0].data.rfind("%PDF", 0), 0u) << "the text filter should have made a PDF";
  EXPECT_EQ(jobs[0].info.value("copies", 0), 2) << jobs[0].info.dump();
  EXPECT_FALSE(std::filesystem::exists(run_.WorkingFolder().Path() / "notes.txt"));
  EXPECT_TRUE(printed_.empty());
  EXPECT_TRUE(office.NewOnceDrained().empty());
}

TEST_F(JobPackageTest, SixBytesOfPrefixAreRawDataAndACountWithoutDigitsStopsTheResponse) {
  CaptureFolder office(Env(), "office-600");
  Run(MakeJob("qvbPF:", 0));
  EXPECT_EQ(office.WaitForNew(1)[0].data, "qvbPF:");
  EXPECT_THROW(Run(MakeJob("qvbPF:PFC=x.wtxt|data", 0)), EConvertError);
}

TEST_F(JobPackageTest, AGroupPrintsInCollationOrderOnThePrintersItsNamesAsk) {
  printer::test::TestQueue laser("Laser", "raw");
  Run(MakeJob("qvbPFG:" + Zip({{"b.wpdf", "b"},
                               {"A.wtxt", "a"},
                               {"c_PRINT_TO_LaserPFC=2.wtif", "c"},
                               {"d_PRINT_TO_Default.wtxt", "d"},
                               {"e DEL=F.wtxt", "e"}}),
              0));
  EXPECT_EQ(printed_, (std::vector<std::string>{"text A.wtxt x1 on office-600", "pdf b.wpdf x1 on office-600",
                                                "tiff c_PRINT_TO_LaserPFC=2.wtif x2 on Laser",
                                                "text d_PRINT_TO_Default.wtxt x1 on office-600",
                                                "text e DEL=F.wtxt x1 on office-600"}));
  auto folder = seen_paths_[0].parent_path();
  EXPECT_EQ(folder.extension(), ".dir");
  EXPECT_EQ(folder.parent_path(), run_.WorkingFolder().Path());
  EXPECT_FALSE(std::filesystem::exists(folder / "A.wtxt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "e DEL=F.wtxt"));
}

TEST_F(JobPackageTest, AnUnknownPrinterInAGroupStopsTheRest) {
  Run(MakeJob("qvbPFG:" + Zip({{"1.wtxt", "a"}, {"2_PRINT_TO_NoSuchPrinter.wtxt", "b"}, {"3.wtxt", "c"}}),
              0));
  EXPECT_EQ(printed_, std::vector<std::string>{"text 1.wtxt x1 on office-600"});
  EXPECT_EQ(ui_.Texts(),
            std::vector<std::string>{
                "The specified printer name \"NoSuchPrinter\" does not exist or is not installed in "
                "this machine."});
  EXPECT_EQ(closed_, 1);
}

// The files of a package's folders are not printed, and each folder that holds any says so; the files
// around it print.
TEST_F(JobPackageTest, AFolderOfAGroupSaysItsFilesWereNotPrinted) {
  Run(MakeJob("qvbPFG:" + Zip({{"a.wtxt", "a"},
                               {"sub/b.wtxt", "b"},
                               {"sub/deeper/c.wtxt", "c"},
                               {"empty/", ""},
                               {"only/folders/", ""},
                               {"z.wtxt", "z"}}),
              0));
  EXPECT_EQ(printed_,
            (std::vector<std::string>{"text a.wtxt x1 on office-600", "text z.wtxt x1 on office-600"}));
  EXPECT_EQ(ui_.Texts(),
            std::vector<std::string>{"The files in the package's folder \"sub\" were not "
                                     "printed: a package prints only the files at its top level."});
  EXPECT_EQ(closed_, 0);
}

TEST_F(JobPackageTest, AHostilePackageIsRefusedBeforeAnythingLeavesItsFolder) {
  EXPECT_THROW(Run(MakeJob("qvbPFG:" + Zip({{"../../escape.wtxt", "x"}}), 0)), std::exception);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "escape.wtxt"));
  EXPECT_TRUE(printed_.empty());
}

}  // namespace
}  // namespace korvalen::jobs::test
