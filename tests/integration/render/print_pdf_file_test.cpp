// ".wpdf" job files printed through the shared cupsd's office queue: what arrives at the device, the
// two halves of manual two-sided printing, and the failures the user sees.
#include "render/pdf/print_pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/base64.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "platform/progress.h"
#include "printer/cups/cups_graphic_printer.h"
#include "printer/printer_canvas.h"
#include "render/memory_stream.h"
#include "render/options_trailer.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_page_output.h"
#include "security/rsa_key_pair.h"
#include "support/cups_capture.h"
#include "support/cups_client.h"
#include "support/cups_jobs.h"
#include "support/job_container.h"
#include "support/process.h"
#include "support/recording_ui.h"
#include "support/run_document_path.h"
#include "support/server_side.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::render {
namespace {

using korvalen::test::RunPath;

using korvalen::test::CapturedJob;
using korvalen::test::CaptureFolder;
using korvalen::test::FixturePage;
using korvalen::test::NumberedPages;
using korvalen::test::RunTool;
using korvalen::test::TempDir;

constexpr char kQueue[] = "office-600";

class PrintPdfFileTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { cups_ = std::make_unique<korvalen::test::CupsClient>(); }
  static void TearDownTestSuite() { cups_.reset(); }

 protected:
  PrintPdfFileTest() : capture_(cups_->env(), kQueue) {
    printer_.SetPrinter(kQueue);
    carried_.download = {};
  }

  // The job file: the PDF with its options trailer appended.
  std::filesystem::path JobFile(const std::vector<FixturePage>& pages, const std::string& fields,
                                const std::vector<std::string>& qpdf_options = {}) {
    korvalen::test::WritePdf(folder_.path() / "doc.pdf", pages);
    std::filesystem::path pdf = folder_.path() / "doc.pdf";
    if (!qpdf_options.empty()) {
      korvalen::test::Qpdf(pdf, qpdf_options, folder_.path() / "changed.pdf");
      pdf = folder_.path() / "changed.pdf";
    }
    return JobFileOf(korvalen::test::ReadFile(pdf), fields);
  }

  std::filesystem::path JobFileOf(const std::string& body, const std::string& fields) {
    const std::filesystem::path path = folder_.path() / "07_report.wpdf";
    korvalen::test::WriteFile(path, body + korvalen::test::OptionsTrailer(fields));
    return path;
  }

  // Prints a document of `pages` numbered pages and presses Cancel once `press` says so of a step shown, with
  // a clock that moves a quarter of a second at every reading, so that every step past the first second
  // shows. The job is taken back from the spooler whole: nothing arrives, and no box shows.
  void PrintCancelledWhen(int pages, std::function<bool(const platform::ProgressStep&)> press) {
    using namespace std::chrono_literals;
    const int completed = korvalen::test::CompletedJobCount(cups_->env(), kQueue);
    {
      std::chrono::steady_clock::time_point now{};
      const auto progress = recording_.ui().TrackProgress("shop.example", [&now] { return now += 250ms; });
      recording_.CancelProgressWhen(std::move(press));
      EXPECT_THROW(Print(JobFile(NumberedPages(pages), "0|0|A|0|0|N|0|D|0|0|0")), platform::ECancelled);
    }
    EXPECT_FALSE(printer_.Printing());
    korvalen::test::WaitForQueuesToDrain(cups_->env());
    EXPECT_TRUE(capture_.NewOnceDrained().empty());
    EXPECT_EQ(korvalen::test::CompletedJobCount(cups_->env(), kQueue), completed + 1);
    EXPECT_TRUE(recording_.shown().empty()) << "a cancel is no error";
  }

  void Print(const std::filesystem::path& path, int copies = 1) {
    RunPath(run_, carried_, path, copies,
            [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
              PrintPdfFile(target, file, count, Engine());
            });
  }

  static PdfEngine& Engine() {
    static PdfEngine engine(korvalen::test::BinDir());
    return engine;
  }

  // The "Page N" numbers in the order pdftotext finds them.
  static std::vector<int> PageOrder(const CapturedJob& job) {
    const std::string text = RunTool({"pdftotext", job.file.string(), "-"});
    std::vector<int> order;
    const std::regex number("Page (\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator();
         ++it) {
      order.push_back(std::stoi((*it)[1]));
    }
    return order;
  }

  static bool IsRed(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 80 && (pixel & 0xFF) < 80;
  }

  // The texts of the boxes shown since `before` of them had been.
  std::vector<std::string> TextsSince(size_t before) const {
    const std::vector<std::string> all = recording_.Texts();
    return {all.begin() + static_cast<long>(before), all.end()};
  }

  static std::string Info(const CapturedJob& job) { return RunTool({"pdfinfo", job.file.string()}); }

  static inline std::unique_ptr<korvalen::test::CupsClient> cups_;

  TempDir folder_;
  CaptureFolder capture_;
  korvalen::test::RecordingUi recording_;
  printer::TCupsGraphicPrinter printer_;
  int closes_ = 0;
  jobs::RunContext run_{recording_.ui(), printer_, {}, [this] { ++closes_; }};
  jobs::JobCarryOver carried_;
};

// pdffonts' lines without the object numbers, which differ between documents.
std::string Fonts(const std::filesystem::path& pdf) {
  std::istringstream lines(RunTool({"pdffonts", pdf.string()}));
  std::string fonts;
  for (std::string line; std::getline(lines, line);)
    fonts += line.substr(0, line.find_last_not_of(" 0123456789") + 1) + "\n";
  return fonts;
}

TEST_F(PrintPdfFileTest, AllPagesInGrayscaleFittedAsVectorText) {
  Print(JobFile(NumberedPages(3), "1|0|A|0|0|N|0|D|0|0|1"), 2);
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  EXPECT_EQ(PageOrder(job), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(std::regex_search(Info(job), std::regex("Pages: +3\n"))) << Info(job);
  EXPECT_EQ(korvalen::test::ImageCount(job.file), 0);
  EXPECT_EQ(Fonts(job.file), Fonts(folder_ / "doc.pdf")) << "the pages are the document's own content";
  // The red corner marker comes out as a middle gray, and nothing on the page keeps a colour. (Renderers
  // that smooth edges tint the marker's rim a little when they blend it: the pixels are read without.)
  const korvalen::test::Raster raster = korvalen::test::RasterisePage(job.file, 1, 20, false);
  int coloured = 0;
  int middle_gray = 0;
  for (const uint32_t pixel : raster.pixels) {
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    if (std::max({r, g, b}) - std::min({r, g, b}) > 12) ++coloured;
    if (r > 40 && r < 200) ++middle_gray;
  }
  EXPECT_EQ(coloured, 0);
  EXPECT_GT(middle_gray, 1000) << "the marker is 33 x 47 pixels";
  EXPECT_EQ(printer_.Copies(), 2);
  EXPECT_NE(job.info.dump().find("07_report.wpdf"), std::string::npos) << job.info.dump();
  EXPECT_TRUE(recording_.shown().empty());
  EXPECT_EQ(closes_, 0);
}

TEST_F(PrintPdfFileTest, PageListIsSortedAndReversed) {
  Print(JobFile(NumberedPages(8), "0|0|5-7,1,2,2|1|0|N|0|D|0|0|0"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{7, 6, 5, 2, 2, 1}));
  // A list without pages still begins and ends its job, an empty one.
  Print(JobFile(NumberedPages(8), "0|0|3-1|0|0|N|0|D|0|0|0"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), std::vector<int>{});
  EXPECT_TRUE(recording_.shown().empty());
  EXPECT_FALSE(printer_.Printing());
}

TEST_F(PrintPdfFileTest, ManualDuplexPrintsTwoJobsAroundThePrompt) {
  recording_.AnswerWith({platform::Answer::kOk});
  Print(JobFile(NumberedPages(6), "0|0|A|0|0|N|1|D|0|0|0"));
  const std::vector<CapturedJob> jobs = capture_.WaitForNew(2);
  EXPECT_EQ(PageOrder(jobs[0]), (std::vector<int>{6, 4, 2}));
  EXPECT_EQ(PageOrder(jobs[1]), (std::vector<int>{1, 3, 5}));
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].title, "Duplex");
  EXPECT_EQ(
      recording_.shown()[0].text,
      "First half of the print job has been printed.\r\nPlease flip over the printed papers for the second "
      "side printing and then click [OK].");
}

TEST_F(PrintPdfFileTest, CancelAtThePromptKeepsTheFirstHalfOnly) {
  recording_.AnswerWith({platform::Answer::kCancel});
  Print(JobFile(NumberedPages(10), "0|0|2-4|0|0|N|1|" + Base64Encode("Turn the pages") + "|0|0|0"));
  const std::vector<CapturedJob> jobs = capture_.WaitForNew(1);
  EXPECT_EQ(PageOrder(jobs[0]), (std::vector<int>{3}));
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].text, "Turn the pages");
  EXPECT_FALSE(printer_.Printing());
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
  EXPECT_EQ(closes_, 0);
}

// Every page tells the progress view how far the document is. Cancel takes the document back from the
// spooler whole: the job ends there without a page reaching the device, and the next document prints.
TEST_F(PrintPdfFileTest, PagesShowTheirProgressAndCancelLeavesNoJobBehind) {
  PrintCancelledWhen(200, [](const platform::ProgressStep& step) {
    return step.activity.find("page 37 ") != std::string::npos;
  });

  const std::vector<std::string>& shown = recording_.progress();
  ASSERT_GE(shown.size(), 30u);
  EXPECT_EQ(shown.back(), "shop.example: Printing 07_report.wpdf — page 37 of 200 on office-600");
  const std::regex page("shop\\.example: Printing 07_report\\.wpdf — page (\\d+) of 200 on office-600");
  int previous = 0;
  for (const std::string& line : shown) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, page)) << line;
    if (previous > 0) {
      EXPECT_EQ(std::stoi(match[1]), previous + 1) << line;
    }
    previous = std::stoi(match[1]);
  }

  Print(JobFile(NumberedPages(3), "0|0|A|0|0|N|0|D|0|0|0"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{1, 2, 3}));
}

// The pages of a long document are put together and sent after the last one: that too shows, and a cancel
// there takes the job back from the spooler.
TEST_F(PrintPdfFileTest, PuttingTheDocumentTogetherShowsAndCanBeCancelled) {
  PrintCancelledWhen(300, [](const platform::ProgressStep& step) {
    return step.activity.starts_with("Sending ") && step.fraction > 0.6;
  });
  const std::vector<std::string>& shown = recording_.progress();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "shop.example: Sending 07_report.wpdf to office-600");
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      "shop.example: Printing 07_report.wpdf — page 300 of 300 on office-600"),
            shown.end());
}

TEST_F(PrintPdfFileTest, LandscapePagesTurnAndActualSizeKeepsThePaper) {
  std::vector<FixturePage> pages = NumberedPages(1);
  pages.push_back(NumberedPages(2, 841.89, 595.28)[1]);
  Print(JobFile(pages, "0|0|A|0|0|N|0|D|1|1|0"));
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  EXPECT_EQ(PageOrder(job), (std::vector<int>{1, 2}));
  // Both pages come out on the queue's portrait A4 paper.
  const std::string info = RunTool({"pdfinfo", "-f", "1", "-l", "2", job.file.string()});
  EXPECT_TRUE(std::regex_search(info, std::regex("Page +2 size: +595.28 x 841.89 pts"))) << info;
  // Turned a quarter counter-clockwise, the landscape page's top-left marker lands bottom-left.
  const korvalen::test::Raster raster = korvalen::test::RasterisePage(job.file, 2, 20);
  EXPECT_TRUE(IsRed(raster.At(raster.width / 20, raster.height * 19 / 20)));
  EXPECT_FALSE(IsRed(raster.At(raster.width / 20, raster.height / 20)));
}

TEST_F(PrintPdfFileTest, PasswordProtectedDocument) {
  const std::vector<std::string> encrypt = {"--encrypt", "secret", "owner", "256"};
  Print(JobFile(NumberedPages(2), "0|0|A|0|0|N|0|D|0|0|0", encrypt));
  ASSERT_EQ(recording_.Texts(),
            (std::vector<std::string>{"PDF error: EPdfException\r\nPassword required or invalid password"}));
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(printer_.Printing());

  Print(JobFile(NumberedPages(2), "0|0|A|0|0|" + Base64Encode("secret") + "|0|D|0|0|0", encrypt));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{1, 2}));
  EXPECT_EQ(recording_.Texts().size(), 1u);
}

TEST_F(PrintPdfFileTest, PrintingFailuresAreReportedAndTheStartedJobEnded) {
  struct Case {
    std::string fields;
    std::string message;
    std::vector<int> printed;  // the pages drawn before the error, which come out; none: nothing is queued
  };
  const std::vector<Case> cases = {
      {"0|0|1,99|0|0|N|0|D|0|0|0", "Error: out_of_range\r\nList index out of bounds (98)", {1}},
      // The first page fails: the job begun for it is taken back, not sent as a blank sheet.
      {"0|0|0|0|0|N|0|D|0|0|0", "Error: out_of_range\r\nList index out of bounds (-1)", {}},
      {"0|0|2,a|0|0|N|0|D|0|0|0", "Error: EConvertError\r\n'a' is not a valid integer value", {}},
  };
  for (const Case& c : cases) {
    const size_t before = recording_.shown().size();
    const int completed = korvalen::test::CompletedJobCount(cups_->env(), kQueue);
    Print(JobFile(NumberedPages(3), c.fields));
    EXPECT_EQ(TextsSince(before), std::vector<std::string>{c.message}) << c.fields;
    EXPECT_FALSE(printer_.Printing());
    if (c.printed.empty()) {
      korvalen::test::WaitForQueuesToDrain(cups_->env());
      EXPECT_TRUE(capture_.NewOnceDrained().empty()) << c.fields;
      // A job that was begun is cancelled, and so counts among the completed ones; none is left waiting.
      EXPECT_LE(korvalen::test::CompletedJobCount(cups_->env(), kQueue), completed + 1) << c.fields;
    } else {
      EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), c.printed) << c.fields;
    }
  }
  const size_t before = recording_.shown().size();
  Print(JobFileOf("%PDF-1.4\nthis is no document at all\n", "0|0|A|0|0|N|0|D|0|0|0"));
  EXPECT_EQ(
      TextsSince(before),
      std::vector<std::string>{"PDF error: EPdfException\r\nFile is not a PDF document or is corrupted"});
}

TEST_F(PrintPdfFileTest, TenThousandPagesPrintOnlyTheListedOnesAndOneMoreIsRefused) {
  std::vector<FixturePage> pages = NumberedPages(kMaxPdfPages);
  Print(JobFile(pages, "0|0|10000,1,5000|0|0|N|0|D|0|0|0"));
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  EXPECT_TRUE(std::regex_search(Info(job), std::regex("Pages: +3\n"))) << Info(job);
  EXPECT_EQ(PageOrder(job), (std::vector<int>{1, 5000, 10000}));
  EXPECT_TRUE(recording_.shown().empty());

  pages.push_back(pages.back());
  Print(JobFile(pages, "0|0|1|0|0|N|0|D|0|0|0"));
  EXPECT_EQ(
      recording_.Texts(),
      (std::vector<std::string>{"PDF error: EPdfException\r\nThe document has 10001 pages; a file of more "
                                "than 10000 pages is not printed."}));
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

TEST_F(PrintPdfFileTest, ATwoHundredInchPageIsFittedOrCutToThePaper) {
  constexpr double kTwoHundredInches = 200 * 72;
  for (const char* scaling : {"1", "0"}) {
    SCOPED_TRACE(std::string("page scaling ") + scaling);
    Print(JobFile(NumberedPages(1, kTwoHundredInches, kTwoHundredInches),
                  std::string("0|0|A|0|0|N|0|D|0|0|") + scaling));
    const CapturedJob job = capture_.WaitForNew(1).at(0);
    EXPECT_TRUE(std::regex_search(Info(job), std::regex("Page size: +595.28 x 841.89 pts"))) << Info(job);
    EXPECT_TRUE(recording_.shown().empty());
    EXPECT_FALSE(printer_.Printing());
  }
}

TEST_F(PrintPdfFileTest, UnreadableOptionsReachTheCallerBeforeAnythingPrints) {
  korvalen::test::WriteFile(folder_ / "empty.wpdf", "");
  EXPECT_THROW(Print(folder_ / "empty.wpdf"), ETrailerError);
  EXPECT_THROW(Print(JobFileOf("%PDF-1.4 no trailer", "")), ETrailerError);
  EXPECT_THROW(Print(JobFile(NumberedPages(1), "0|0|A|0|0|N|0|D|0")), ETrailerError);
  EXPECT_THROW(Print(JobFile(NumberedPages(1), "0|0|A|0|x|N|0|D|0|0|0")), std::runtime_error);
  EXPECT_THROW(Print(JobFile(NumberedPages(1), "0|0|1-|0|0|N|0|D|0|0|0")), std::runtime_error);
  EXPECT_THROW(Print(JobFile(NumberedPages(1), "0|0|-|0|0|N|0|D|0|0|0")), std::runtime_error);
  EXPECT_TRUE(recording_.shown().empty());
  EXPECT_FALSE(printer_.Printing());
}

// The pages reach the printer as the document's own content: the same fonts and text, no pictures of them,
// and little more than the document's size.
TEST_F(PrintPdfFileTest, PagesGoInAsTheDocumentsOwnContent) {
  std::vector<FixturePage> pages = NumberedPages(3);
  pages[1].text = "Page 2 with a longer line of text in the document's own font";
  korvalen::test::WritePdf(folder_ / "doc.pdf", pages);
  const std::filesystem::path document = folder_ / "doc.pdf";
  Print(JobFileOf(korvalen::test::ReadFile(document), "0|0|A|0|0|N|0|D|0|0|0"));
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  EXPECT_EQ(Fonts(job.file), Fonts(document));
  EXPECT_EQ(RunTool({"pdftotext", job.file.string(), "-"}), RunTool({"pdftotext", document.string(), "-"}));
  EXPECT_EQ(korvalen::test::ImageCount(job.file), 0);
  const auto input_size = std::filesystem::file_size(document);
  EXPECT_LE(std::filesystem::file_size(job.file), input_size * 12 / 10) << input_size;
  EXPECT_EQ(printer_.PageComposer(), nullptr) << "the composer goes with the document path";
}

// What a document path draws and the pages it places share their sheets.
// The first sheet has a placed page only, so the drawing document begins on the second.
TEST_F(PrintPdfFileTest, DrawingAndPlacedPagesShareTheSheets) {
  korvalen::test::WritePdf(folder_ / "doc.pdf", NumberedPages(1));
  const std::string bytes = korvalen::test::ReadFile(folder_ / "doc.pdf");
  MemoryStream stream(bytes);
  TPdfDocument document(Engine());
  document.LoadFromStream(&stream, "");
  PdfRenderOptions render;
  render.Add(PdfRenderOption::kPrinting);
  printer_.SetRawMode(false);
  {
    PdfPageOutput output(printer_, document, render, nullptr);
    printer_.BeginDoc();
    printer::TPrinterCanvas& canvas = printer_.Canvas();
    const int width = printer_.PageWidth();
    const int height = printer_.PageHeight();
    output.Put(0, {0, 0, width / 2, height / 2, 0});
    printer_.NewPage();
    canvas.TextOut(width / 2, height * 9 / 10, "Drawn at the foot of the sheet");
    output.Put(0, {0, 0, width / 2, height / 2, 0});
    printer_.NewPage();
    canvas.TextOut(100, 100, "A sheet with drawing only");
    printer_.EndDoc();
  }
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  const auto text = [&](int page) {
    const std::string number = std::to_string(page);
    return RunTool({"pdftotext", "-f", number, "-l", number, job.file.string(), "-"});
  };
  EXPECT_NE(RunTool({"pdfinfo", job.file.string()}).find("Pages:           3"), std::string::npos);
  EXPECT_EQ(text(1), "Page 1\n\n\f");
  EXPECT_NE(text(2).find("Page 1"), std::string::npos) << text(2);
  EXPECT_NE(text(2).find("Drawn at the foot of the sheet"), std::string::npos) << text(2);
  EXPECT_EQ(text(3).find("Page 1"), std::string::npos) << text(3);
  EXPECT_NE(text(3).find("A sheet with drawing only"), std::string::npos) << text(3);
  // The page was placed at half size in the top-left quarter: its corner marker is there.
  for (const int page : {1, 2}) {
    const korvalen::test::Raster raster = korvalen::test::RasterisePage(job.file, page, 20);
    EXPECT_TRUE(IsRed(raster.At(raster.width * 8 / 100, raster.height * 8 / 100))) << page;
    EXPECT_FALSE(IsRed(raster.At(raster.width * 18 / 100, raster.height * 8 / 100))) << page;
  }
  EXPECT_EQ(printer_.PageComposer(), nullptr);
}

// A job file encrypted by the server, with its PDF password encrypted for the client's key.
TEST_F(PrintPdfFileTest, AnEncryptedJobFileAndPasswordAreDecryptedInMemory) {
  carried_.download.EncryptJob = true;
  carried_.download.EncryptPasswords = true;
  carried_.download.ClientKey = security::CreateClientKey(security::kClientKeyBits);
  const security::test::JobFileEncryption encryption(*carried_.download.ClientKey);
  carried_.download.EncMetadata = encryption.Cookie();
  const std::vector<std::string> encrypt = {"--encrypt", "secret", "owner", "256"};
  const std::filesystem::path plain =
      JobFile(NumberedPages(2), "0|0|A|0|0|" + encryption.EncryptField("secret") + "|0|D|0|0|0", encrypt);
  const std::string cipher = encryption.Encrypt(korvalen::test::ReadFile(plain));
  korvalen::test::WriteFile(plain, cipher);

  Print(plain);
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{1, 2}));
  EXPECT_TRUE(recording_.shown().empty());
  EXPECT_EQ(korvalen::test::ReadFile(plain), cipher) << "the file stays encrypted";

  // A file of fixed bytes: with the wrong pass phrase a changing file would decrypt, by chance, to valid
  // padding once in a few hundred runs.
  carried_.download.EncMetadata = encryption.Cookie("another phrase");
  korvalen::test::WriteFile(plain, encryption.Encrypt(std::string(security::test::kFixedPlainText)));
  Print(plain);
  ASSERT_EQ(recording_.Texts().size(), 1u);
  EXPECT_EQ(recording_.Texts()[0].rfind("Error while decrypting: DecryptionError\r\n", 0), 0u)
      << recording_.Texts()[0];
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(printer_.Printing());
}

}  // namespace
}  // namespace korvalen::render
