// The printer backend of the Windows build on Wine's spooler, driven by korvalen-printer-probe.exe as the
// print job drives it: what reaches the shared cupsd's queues is read from their capture folders, and the
// settings from the job's attributes there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "fixtures/pdf/pdf_fixtures.h"
#include "support/cups_capture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

class WinPrinter : public testing::Test {
 protected:
  ProcessResult Probe(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = WindowsToolCommand("korvalen-printer-probe.exe");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env = env_;
    options.timeout = std::chrono::seconds(120);
    return RunProcess(argv, options);
  }

  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  TestEnv test_env_ = TestEnv::Load();
  TempDir temp_;
  std::map<std::string, std::string> env_ = ProgramEnvironment(test_env_, temp_);
};

TEST_F(WinPrinter, RawDocumentsArriveByteForByte) {
  std::string bytes;
  for (int round = 0; round < 2; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  bytes += "\r\n\x1b@";
  WriteFile(temp_ / "label.bin", bytes);
  CaptureFolder capture(test_env_, "raw-capture");
  const ProcessResult r =
      Probe({"raw", "raw-capture", "Z:" + (temp_ / "label.bin").string(), "Label from Windows"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{"written " + std::to_string(bytes.size())});
  const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
  EXPECT_EQ(jobs[0].data, bytes);
  EXPECT_EQ(jobs[0].info["title"], "Label from Windows");
}

TEST_F(WinPrinter, DrawnTextAndTheJobSettingsReachTheQueue) {
  CaptureFolder capture(test_env_, "office-600");
  const ProcessResult r = Probe({"draw", "office-600", "Drawn on the device context", "copies=2",
                                 "paper=US Letter", "bin=Tray 2", "duplex=long"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], "copies=2 paper=US Letter bin=Tray 2 duplex=long landscape=no");
  // US Letter at 600 dpi, less Wine's driver's margins.
  EXPECT_EQ(lines[1].rfind("page ", 0), 0u) << lines[1];

  const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
  const CapturedJob& job = jobs[0];
  EXPECT_EQ(job.info["copies"], 2);
  // Wine's driver puts the tray into the PostScript it makes, not into the job's attributes: only the
  // settings read back show it.
  for (const char* option : {"PageSize=Letter", "sides=two-sided-long-edge"})
    EXPECT_TRUE(job.HasOption(option)) << option << " not in " << job.options;
  // CUPS hands the capture device the page as PDF, which keeps the driver's text as text.
  WriteFile(temp_ / "page.pdf", job.data);
  ProcessOptions tool;
  tool.env = env_;
  const ProcessResult text = RunProcess({"pdftotext", (temp_ / "page.pdf").string(), "-"}, tool);
  EXPECT_NE(text.out.find("Drawn on the device context"), std::string::npos) << text.out << text.err;
}

// The print dialog hands over the chosen printer's DEVMODE. Its settings reach the job, except a paper that
// the printer does not list, which gives way to the printer's default; a DEVMODE made for another printer
// changes nothing.
TEST_F(WinPrinter, TheSettingsChosenInThePrintDialogReachTheJob) {
  struct Case {
    std::vector<std::string> settings;  // in order; dialog=<printer>:<DMPAPER_*>:<DMORIENT_*>
    std::string paper, landscape, page_size;
  };
  const Case cases[] = {
      {{"dialog=office-600:5:2"}, "US Legal", "yes", "PageSize=Legal"},
      {{"paper=US Letter", "dialog=office-600:11:1"}, "A4", "no", "PageSize=A4"},  // A5: not listed
      {{"paper=US Letter", "dialog=raw-capture:5:2"}, "US Letter", "no", "PageSize=Letter"},
  };
  CaptureFolder capture(test_env_, "office-600");
  for (const Case& c : cases) {
    std::vector<std::string> words = {"draw", "office-600", "Chosen in the dialog"};
    words.insert(words.end(), c.settings.begin(), c.settings.end());
    const ProcessResult r = Probe(words);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string read_back = Lines(r.out).at(0);
    EXPECT_NE(read_back.find(" paper=" + c.paper + " "), std::string::npos) << read_back;
    EXPECT_NE(read_back.find(" landscape=" + c.landscape), std::string::npos) << read_back;
    const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
    EXPECT_TRUE(jobs[0].HasOption(c.page_size)) << c.page_size << " not in " << jobs[0].options;
  }
}

// An image reaches the page through StretchDIBits in two bands, its transparent parts showing the paper.
// The colours are read from the page that CUPS makes, in the middle of each part of the test image; the
// printer prints in black and white, so red, green and blue arrive as their greys.
TEST_F(WinPrinter, AnImageIsStretchedOntoThePageBandByBand) {
  CaptureFolder capture(test_env_, "office-600");
  const ProcessResult r = Probe({"image", "office-600"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  int printable_width = 0, printable_height = 0;
  ASSERT_EQ(std::sscanf(Lines(r.out).at(0).c_str(), "page %dx%d", &printable_width, &printable_height), 2)
      << r.out;
  WriteFile(temp_ / "image.pdf", capture.WaitForNew(1)[0].data);
  constexpr int kDpi = 50, kDeviceDpi = 600;
  const Raster page = RasterisePage(temp_ / "image.pdf", 1, kDpi);
  // The printable area lies in the middle of the paper; `x` and `y` are fractions of it.
  const auto at = [&](double x, double y) {
    const double left = (page.width * kDeviceDpi / kDpi - printable_width) / 2.0;
    const double top = (page.height * kDeviceDpi / kDpi - printable_height) / 2.0;
    return page.At(static_cast<int>((left + x * printable_width) * kDpi / kDeviceDpi),
                   static_cast<int>((top + y * printable_height) * kDpi / kDeviceDpi));
  };
  struct Spot {
    double x, y;  // rows 200, 700 and 1112 of 1200: the second band starts at row 1024
    uint32_t colour;
  };
  for (const Spot& spot : {Spot{0.25, 200 / 1200.0, 0x4C4C4C}, Spot{0.25, 700 / 1200.0, 0x969696},
                           Spot{0.25, 1112 / 1200.0, 0x1D1D1D}, Spot{0.75, 200 / 1200.0, 0xFFFFFF},
                           Spot{0.75, 700 / 1200.0, 0x7F7F7F}, Spot{0.75, 1112 / 1200.0, 0x000000}}) {
    const uint32_t seen = at(spot.x, spot.y);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>(seen >> shift & 0xFF), static_cast<int>(spot.colour >> shift & 0xFF), 24)
          << std::hex << "at " << spot.x << "," << spot.y << ": 0x" << seen << " for 0x" << spot.colour;
    }
  }
}

// What the job paths ask of a printer beyond the reports. Wine's driver names no manufacturer, so that fact
// is left to a Windows machine; the fonts are the system's, which Wine takes from fontconfig.
TEST_F(WinPrinter, TheFactsAndFontsOfAPrinter) {
  const ProcessResult r = Probe({"facts", "office-600"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  for (const char* line : {"copies=yes", "can-print=yes", "raw-only=no", "font=DejaVu Sans"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " not in\n" << r.out;
}

TEST_F(WinPrinter, TheDefaultPrinterAndTheStoredDuplexChangeAndGoBack) {
  // Wine takes both from the cupsd again when a program starts, so each is checked within one run.
  ProcessOptions tool;
  tool.env = env_;
  const std::string cups_default = RunProcess({"lpstat", "-d"}, tool).out;
  const ProcessResult def = Probe({"default", "raw-capture"});
  ASSERT_EQ(def.exit_code, 0) << def.err;
  const std::vector<std::string> firsts = Lines(def.out);
  ASSERT_EQ(firsts.size(), 2u) << def.out;
  EXPECT_EQ("system default destination: " + firsts[0] + "\n", cups_default);
  EXPECT_EQ(firsts[1], "raw-capture");

  struct Case {
    std::string mode;
    std::string expected;  // the previous value, the default after the change and after putting it back
  };
  for (const Case& c : {Case{"2", "1 long one"}, Case{"3", "1 short one"}, Case{"4", "0 one one"}}) {
    const ProcessResult r = Probe({"duplex-default", "office-600", c.mode});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{c.expected}) << "mode " << c.mode;
  }
}

}  // namespace
}  // namespace korvalen::test
