// PDF job files as the real program receives them from the local job server: the printer record's paper and
// custom size reach the office queue, and the two-sided prompt is answered on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/pdf/pdf_fixtures.h"
#include "support/cups_capture.h"
#include "support/program_job.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

// A ".wpdf" single file: the pages, then the options trailer.
std::string PdfJob(const std::vector<FixturePage>& pages, const std::string& fields) {
  TempDir dir;
  WritePdf(dir / "doc.pdf", pages);
  return "qvbPF:doc.wpdf|" + ReadFile(dir / "doc.pdf") + OptionsTrailer(fields);
}

std::vector<int> PageOrder(const CapturedJob& job) {
  const std::string text = RunTool({"pdftotext", job.file.string(), "-"});
  std::vector<int> order;
  const std::regex number("Page (\\d+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    order.push_back(std::stoi((*it)[1]));
  return order;
}

// Width and height in pixels of the red marker on a page.
std::pair<int, int> RedExtent(const Raster& raster) {
  int left = raster.width, right = -1, top = raster.height, bottom = -1;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const uint32_t p = raster.At(x, y);
      if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return {right - left + 1, bottom - top + 1};
}

class ProgramPdf : public testing::Test {
 protected:
  ProcessResult Run(const std::string& content, const std::string& printer, const std::string& input = "") {
    return RunProgramOnJob(JobGroup({{content, InstalledPrinter(printer)}}), environment_, input);
  }

  TestEnv env_ = TestEnv::Load();
  TempDir temp_;
  std::map<std::string, std::string> environment_ = ProgramEnvironment(env_, temp_);
  CaptureFolder office_{env_, "office-600"};
};

TEST_F(ProgramPdf, ThePaperAndCustomSizeOfThePrinterRecordReachTheQueue) {
  ProcessResult r = Run(PdfJob(NumberedPages(2), "0|0|A|0|0|N|0|D|0|0|0"), "office-600|0|def|US Letter");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  CapturedJob job = office_.WaitForNew(1).at(0);
  EXPECT_TRUE(job.HasOption("PageSize=Letter")) << job.options;
  EXPECT_TRUE(std::regex_search(RunTool({"pdfinfo", job.file.string()}), std::regex("612 x 792 pts")));
  EXPECT_EQ(PageOrder(job), (std::vector<int>{1, 2}));

  // An A4 page drawn into a custom 4 x 6 inch area: its marker, a fifth of the page each way, measures
  // 0.8 x 1.2 inches.
  r = Run(PdfJob(NumberedPages(1), "0|0|A|0|0|N|0|D|0|0|0"), "office-600|0|def|PW=4;PH=6");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  job = office_.WaitForNew(1).at(0);
  const auto [width, height] = RedExtent(RasterisePage(job.file, 1, 50));
  EXPECT_NEAR(width, 40, 2);
  EXPECT_NEAR(height, 60, 2);
  EXPECT_EQ(PageOrder(job), std::vector<int>{1});
}

TEST_F(ProgramPdf, TheTwoSidedPromptIsAnsweredOnTheConsole) {
  const std::string job = PdfJob(NumberedPages(5), "0|0|A|0|0|N|1|D|0|0|0");
  const std::string prompt =
      "[Duplex]\nFirst half of the print job has been printed.\nPlease flip over the printed papers for the "
      "second side printing and then click [OK].\n";

  ProcessResult r = Run(job, "office-600", "ok\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find(prompt), std::string::npos) << r.err;
  std::vector<CapturedJob> halves = office_.WaitForNew(2);
  EXPECT_EQ(PageOrder(halves[0]), (std::vector<int>{4, 2}));
  EXPECT_EQ(PageOrder(halves[1]), (std::vector<int>{1, 3, 5}));

  r = Run(job, "office-600", "cancel\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find(prompt), std::string::npos) << r.err;
  // The first half of the cancelled job, then a job of its own that must come right after it.
  ASSERT_EQ(Run(PdfJob(NumberedPages(1), "0|0|A|0|0|N|0|D|0|0|0"), "office-600").exit_code, 0);
  halves = office_.WaitForNew(2);
  EXPECT_EQ(PageOrder(halves[0]), (std::vector<int>{4, 2}));
  EXPECT_EQ(PageOrder(halves[1]), std::vector<int>{1}) << "the second half of a cancelled job was printed";
}

}  // namespace
}  // namespace korvalen::test
