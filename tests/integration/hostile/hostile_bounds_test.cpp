// Documents that cost far more than their own bytes to print: a text line of megabytes without a blank, and
// a JPEG that repeats its last scan thousands of times. Each is printed or refused within bounds of memory
// and processor time.
#include "hostile_fixture.h"
#include "support/job_server.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;

namespace korvalen::test {
namespace {

using testing::HasSubstr;

constexpr unsigned char kPrinter = 1;

// A job of one file, served from a file of its own: a body of megabytes does not go through the script.
class HostileDocument : public Hostile {
 protected:
  BoundedResult PrintFile(const std::string& name, const std::string& bytes, const Limits& limits) {
    const fs::path job = files_ / "job.bin";
    WriteFile(job, SingleJob("qvbPF:" + name + "|" + bytes, PrinterRecord(kPrinter, "raw-capture")));
    JobServer server(nlohmann::json::array({{{"path", "/job"}, {"body_file", job.string()}}}));
    return CheckedJob(server.Url("/job"), limits);
  }

  TempDir files_;
};

TEST_F(HostileDocument, ATextLineOfMegabytesPrintsInMemoryNearItsSize) {
  constexpr std::size_t kWord = std::size_t{20} << 20;
  const std::string text = "0|0|DejaVu Sans|10|0|0|0|0|000000|1|1|1|1\n" + std::string(kWord, 'x');
  CaptureFolder capture(Env(), "raw-capture");
  Limits limits;
  limits.cpu_seconds = 20;
  const BoundedResult r = PrintFile("long.wtxt", text, limits);
  EXPECT_EQ(r.process.exit_code, 0) << r.process.err.substr(0, 2000);
  EXPECT_EQ(r.process.err, "");
  // The job is held twice (as downloaded and as read back), the line once more; the page shows the start of
  // the word. Shaping the whole word took more than a hundred times its size.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kMaxRssKib = 20 * (kWord >> 10);
#else
  constexpr long kMaxRssKib = 6 * (kWord >> 10);
#endif
  EXPECT_LT(r.max_rss_kib, kMaxRssKib);
  const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
  EXPECT_THAT(RunTool({"pdftotext", "-l", "1", jobs.at(0).file.string(), "-"}),
              HasSubstr(std::string(80, 'x')));
}

TEST_F(HostileDocument, AJpegThatRepeatsItsScansIsRefusedBeforeItIsDecoded) {
  const fs::path made = files_ / "flat.jpg";
  RunTool({fs::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert", "-size", "4000x4000", "xc:gray60",
           "-interlace", "JPEG", made.string()});
  const std::string jpeg = ReadFile(made);
  // The last scan runs from its marker to the end of image; 5000 of them are decoded over the whole image
  // each, for about a minute of processor time.
  const std::size_t last_scan = jpeg.rfind("\xFF\xDA");
  ASSERT_NE(last_scan, std::string::npos);
  std::string scans;
  for (int i = 0; i < 5000; ++i) scans += jpeg.substr(last_scan, jpeg.size() - 2 - last_scan);
  const std::string bomb = jpeg.substr(0, last_scan) + scans + "\xFF\xD9";
  CaptureFolder capture(Env(), "raw-capture");
  Limits limits;
  limits.cpu_seconds = 10;
  const BoundedResult r = PrintFile("scans.jpg", bomb, limits);
  EXPECT_EQ(r.process.exit_code, 1);
  EXPECT_THAT(r.process.err, HasSubstr("The image \"scans.jpg\" could not be read.")) << r.process.err;
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

}  // namespace
}  // namespace korvalen::test
