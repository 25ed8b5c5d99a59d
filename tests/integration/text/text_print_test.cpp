// Text job files printed on the shared cupsd's 600 dpi office queue; the PDF the device receives is read
// back with pdftotext, pdfinfo, pdffonts and pdftoppm.
#include "render/text/text_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/print_session.h"
#include "printer/cups/cups_graphic_printer.h"
#include "security/rsa_key_pair.h"
#include "support/cups_capture.h"
#include "support/cups_client.h"
#include "support/recording_ui.h"
#include "support/run_document_path.h"
#include "support/server_side.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace korvalen::render {
namespace {

using korvalen::test::RunPath;

using korvalen::test::CapturedJob;
using korvalen::test::CaptureFolder;
using korvalen::test::RunTool;
using korvalen::test::TempDir;

constexpr char kQueue[] = "office-600";
// The office PPD's papers have 12 points around them that the printer cannot reach; the margins count from
// the printable area.
constexpr double kUnprintable = 12;
// Black 10-point DejaVu Sans, portrait, left-aligned, one-inch margins.
constexpr char kPlainHeader[] = "0|0|DejaVu Sans|10|0|0|0|0|000000|1|1|1|1";

// -layout keeps columns and indents as runs of spaces, and "-" writes the text to standard output.
std::string LayoutText(const std::filesystem::path& pdf) {
  return RunTool({"pdftotext", "-layout", pdf.string(), "-"});
}

// Gives -1 when pdfinfo prints no page count, so the caller's comparison fails instead of the
// conversion throwing.
int PageCount(const std::filesystem::path& pdf) {
  std::smatch match;
  const std::string info = RunTool({"pdfinfo", pdf.string()});
  if (!std::regex_search(info, match, std::regex("Pages: +([0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

// The pages' text, each page's lines with their leading spaces, as pdftotext lays them out.
std::vector<std::string> PageTexts(const std::filesystem::path& pdf) {
  // pdftotext ends every page with a form feed, so a page is what lies before one: "a\fb\f" gives
  // "a" and "b". Anything after the last form feed is left out.
  std::vector<std::string> pages;
  std::string text = LayoutText(pdf);
  std::size_t start = 0;
  for (std::size_t form_feed; (form_feed = text.find('\f', start)) != std::string::npos;
       start = form_feed + 1) {
    pages.push_back(text.substr(start, form_feed - start));
  }
  return pages;
}

// A word's box in points, measured from the top left corner of the page with y growing downwards.
struct Word {
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;
  std::string text;
};

// Width and height stay 0 if the output has no page element, which makes the edge checks of the
// tests fail.
struct PageWords {
  double width = 0;
  double height = 0;
  std::vector<Word> words;
};

// The words of page 1 with their boxes in points, from pdftotext's bounding-box output.
PageWords WordsOfFirstPage(const std::filesystem::path& pdf) {
  const std::string html = RunTool({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
  PageWords page;
  std::smatch match;
  if (std::regex_search(html, match, std::regex("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""))) {
    page.width = std::stod(match[1]);
    page.height = std::stod(match[2]);
  }
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    page.words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
  }
  return page;
}

// The right end of each line, top to bottom (words of a line share their top).
std::vector<double> LineEnds(const PageWords& page) {
  std::map<long, double> ends;
  for (const Word& word : page.words) {
    // Tops are grouped by tenths of a point, so 83.98 and 84.02 both become 840 and count as one
    // line. The map's order then gives the lines from top to bottom.
    double& end = ends[std::lround(word.y_min * 10)];
    end = std::max(end, word.x_max);
  }
  std::vector<double> result;
  for (const auto& [top, end] : ends) result.push_back(end);
  return result;
}

// Prints text job files through the real run and printer objects to the shared queue. The
// connection to cupsd is shared by the suite; the folder, the recorded messages, the printer and
// the run are new for each test.
class TextPrint : public ::testing::Test {
 public:
  static void SetUpTestSuite() { cups_ = std::make_unique<korvalen::test::CupsClient>(); }
  static void TearDownTestSuite() { cups_.reset(); }

 protected:
  // run_ is built from ui_ and printer_ and its callback sets closed_, so those three must stay
  // declared before it. The queue is chosen in the body, once run_ exists.
  TextPrint() : run_(ui_.ui(), printer_, {}, [this] { closed_ = true; }) { printer_.SetPrinter(kQueue); }

  std::filesystem::path WriteJobFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir_ / name;
    korvalen::test::WriteFile(path, bytes);
    return path;
  }

  // Prints `bytes` as a text job file and returns the job the device received.
  CapturedJob Print(const std::string& bytes, int copies = 1) {
    // Opened before printing, so that the job counts as new.
    CaptureFolder capture(Env(), kQueue);
    RunPath(run_, carried_, WriteJobFile("document.wtxt", bytes), copies,
            [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
              PrintTextFile(target, file, count);
            });
    // The text after << is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(ui_.shown().empty()) << ui_.Texts().front();
    EXPECT_FALSE(closed_);
    return capture.WaitForNew(1).at(0);
  }

  // Prints `bytes` expecting a failure: returns the one message shown; no job may arrive.
  std::string Failure(const std::string& bytes) {
    CaptureFolder capture(Env(), kQueue);
    RunPath(run_, carried_, WriteJobFile("broken.wtxt", bytes), 1,
            [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
              PrintTextFile(target, file, count);
            });
    EXPECT_TRUE(closed_) << "the main window is closed after a failure";
    EXPECT_FALSE(printer_.Printing()) << "the job was aborted";
    // Waits until the queue has drained, so a job that was sent by mistake is seen even if it
    // arrives late.
    EXPECT_TRUE(capture.NewOnceDrained().empty());
    // Returns the number of messages instead of a text, so the caller's comparison fails and shows
    // how many there were.
    if (ui_.shown().size() != 1) return "<" + std::to_string(ui_.shown().size()) + " boxes>";
    EXPECT_EQ(ui_.shown()[0].title, "Korvalen Error");
    return ui_.shown()[0].text;
  }

  // Usable only between SetUpTestSuite and TearDownTestSuite, while cups_ is set.
  static const korvalen::test::TestEnv& Env() { return cups_->env(); }

  static inline std::unique_ptr<korvalen::test::CupsClient> cups_;
  TempDir dir_;
  korvalen::test::RecordingUi ui_;
  printer::TCupsGraphicPrinter printer_;
  bool closed_ = false;
  jobs::RunContext run_;
  jobs::JobCarryOver carried_;
};

TEST_F(TextPrint, ParagraphsArriveInOrderOverAsManyPagesAsTheyNeed) {
  // The file starts with a UTF-8 byte order mark and uses CRLF line ends; neither may spoil the
  // header or show up in the text.
  std::string document = "\xEF\xBB\xBF" + std::string(kPlainHeader) + "\r\n";
  for (int i = 1; i <= 80; ++i) document += "Paragraph " + std::to_string(i) + " says caf\xC3\xA9.\r\n";
  const CapturedJob job = Print(document, 2);

  const std::vector<std::string> pages = PageTexts(job.file);
  ASSERT_EQ(pages.size(), 2u) << LayoutText(job.file);  // about 55 lines of 10 points fit on 9 inches
  std::size_t at = 0;
  std::string text = pages[0] + pages[1];
  // Each search starts where the last match ended, so a paragraph that is missing, or printed
  // ahead of its turn, fails.
  for (int i = 1; i <= 80; ++i) {
    const std::string paragraph = "Paragraph " + std::to_string(i) + " says caf\xC3\xA9.";
    const std::size_t found = text.find(paragraph, at);
    ASSERT_NE(found, std::string::npos) << paragraph << " in order in\n" << text;
    at = found + paragraph.size();
  }
  EXPECT_NE(pages[1].find("Paragraph 80"), std::string::npos);
  EXPECT_EQ(pages[0].find("Paragraph 80"), std::string::npos);
  // The space after the name ends the font's name column, so DejaVuSans-Bold wouldn't pass for the
  // plain font.
  EXPECT_NE(RunTool({"pdffonts", job.file.string()}).find("DejaVuSans "), std::string::npos);
  // Two copies were asked for, yet the PDF has just the two pages of one copy: the count travels
  // with the job and the pages aren't repeated.
  EXPECT_EQ(job.info.value("copies", 0), 2) << job.info.dump();
  EXPECT_EQ(job.info.value("title", std::string()), "document.wtxt") << job.info.dump();
}

TEST_F(TextPrint, JustifiedLinesReachTheRightMarginAndQuotedPhrasesStayTogether) {
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += "lorem ipsum dolor \"sit amet\" ";
  // The second header field is the alignment; 3 justifies, while 0, 1 and 2 are left, centred and
  // right.
  const CapturedJob job = Print("0|3|DejaVu Sans|12|0|0|0|0|000000|1|1|1|1\n" + paragraph + "\nlast words\n");
  const std::string text = LayoutText(job.file);
  EXPECT_EQ(text.find('"'), std::string::npos) << "the quotes are removed";
  // A quoted phrase counts as one word, so no line may end between "sit" and "amet".
  EXPECT_FALSE(std::regex_search(text, std::regex("sit\\s*\n\\s*amet"))) << text;

  // Every line of the paragraph but its last ends less than one space (12 points: under 4) before the
  // right margin.
  const PageWords page = WordsOfFirstPage(job.file);
  // Unprintable strip plus one inch: a page 612 points wide would give 612 - 12 - 72 = 528.
  const double right_edge = page.width - kUnprintable - 72;
  const std::vector<double> ends = LineEnds(page);
  ASSERT_GE(ends.size(), 4u) << text;
  // The last two lines are left out: the end of the long paragraph, which isn't stretched, and
  // "last words". With the four lines required above, at least two are checked.
  for (std::size_t i = 0; i + 2 < ends.size(); ++i) {
    EXPECT_LE(ends[i], right_edge + 0.5) << "line " << i;
    // 4.5 is the space of under 4 points that may be missing plus half a point of tolerance.
    EXPECT_GE(ends[i], right_edge - 4.5) << "line " << i;
  }
}

TEST_F(TextPrint, CentredAndRightAlignedLinesSitAgainstTheirEdges) {
  // The margins differ, so text centred on the page would fail. On a page 612 points wide the
  // edges are 84 and 456, with the middle at 270, while the page's own middle is 306.
  const PageWords centred =
      WordsOfFirstPage(Print("0|1|DejaVu Sans|12|0|0|0|0|000000|1|1|2|1\nmiddle\n").file);
  const PageWords right = WordsOfFirstPage(Print("0|2|DejaVu Sans|12|0|0|0|0|000000|1|1|2|1\nmiddle\n").file);
  ASSERT_EQ(centred.words.size(), 1u);
  ASSERT_EQ(right.words.size(), 1u);
  // Left margin 1 inch, right margin 2 inches.
  const double left_edge = kUnprintable + 72;
  const double right_edge = centred.width - kUnprintable - 144;
  EXPECT_NEAR((centred.words[0].x_min + centred.words[0].x_max) / 2, (left_edge + right_edge) / 2, 1.0);
  EXPECT_NEAR(right.words[0].x_max, right_edge, 1.0);
  // Alignment may move the word sideways only, so both jobs must put it at the same height.
  EXPECT_NEAR(right.words[0].y_min, centred.words[0].y_min, 0.1);
}

// "x" isn't a number and still has to print, as landscape, rather than fail the job.
TEST_F(TextPrint, OrientationZeroIsPortraitAndAnythingElseLandscape) {
  for (const std::string orientation : {"0", "1", "2", "x"}) {
    const CapturedJob job = Print(orientation + "|0|DejaVu Sans|12|0|0|0|0|000000|1|1|1|1\nturned\n");
    // In IPP, orientation-requested is 3 for portrait and 4 for landscape.
    const char* expected = orientation == "0" ? "orientation-requested=3" : "orientation-requested=4";
    EXPECT_TRUE(job.HasOption(expected)) << orientation << ": " << job.options;
  }
}

TEST_F(TextPrint, FontStylesAndColourReachThePdf) {
  // Uses a fractional size, all four style flags and the short colour form #f00, so the job also
  // shows that the header accepts these spellings.
  const CapturedJob job = Print("0|0|DejaVu Serif|10.6|1|1|1|1|#f00|1|1|1|1\nRed bold italic words\n");
  const std::string fonts = RunTool({"pdffonts", job.file.string()});
  EXPECT_NE(fonts.find("DejaVuSerif-BoldItalic"), std::string::npos) << fonts;
  // The page as pixels: the text is red, nothing on it is black.
  const std::string ppm = RunTool({"pdftoppm", "-r", "30", "-f", "1", "-l", "1", job.file.string()});
  std::size_t red = 0;
  std::size_t dark = 0;
  std::size_t header_end = 0;
  // The header of a binary PPM is three lines here: the type, the size and the highest value. The
  // loop steps past the third line end too, so header_end is the first byte of the first pixel.
  for (int newlines = 0; newlines < 3 && header_end < ppm.size(); ++header_end) {
    if (ppm[header_end] == '\n') ++newlines;
  }
  for (std::size_t i = header_end; i + 2 < ppm.size(); i += 3) {
    // char may be signed, and then a full 255 would read as -1 and fail the comparisons below.
    const auto r = static_cast<unsigned char>(ppm[i]);
    const auto g = static_cast<unsigned char>(ppm[i + 1]);
    const auto b = static_cast<unsigned char>(ppm[i + 2]);
    // At 30 dpi a 10.6-point letter is about four pixels high, so many pixels are blends of red
    // and white. Those with green or blue at 120 or more count as neither red nor dark.
    if (r > 180 && g < 120 && b < 120) ++red;
    if (r < 80 && g < 80 && b < 80) ++dark;
  }
  EXPECT_GT(red, 10u);
  EXPECT_EQ(dark, 0u);
}

// A document without text is still a job: one page must reach the device, holding nothing but
// blanks.
TEST_F(TextPrint, AHeaderWithoutParagraphsPrintsOneEmptyPage) {
  const CapturedJob job = Print(std::string(kPlainHeader) + "\n");
  EXPECT_EQ(PageCount(job.file), 1);
  EXPECT_EQ(LayoutText(job.file).find_first_not_of(" \n\f"), std::string::npos);
}

TEST_F(TextPrint, LinesAsTheyAreKeepTheirSpacing) {
  // Alignment 4 prints the lines as they are. Unlike in justified text, the quotes stay and runs
  // of spaces aren't reduced to one.
  const CapturedJob job =
      Print("0|4|DejaVu Sans Mono|10|0|0|0|0|0|0.5|0.5|0.5|0.5\nname    value\n\"quoted\"  x\n");
  const std::string text = LayoutText(job.file);
  // Three or more rather than exactly four, since pdftotext works out the number of spaces from
  // positions on the page.
  EXPECT_TRUE(std::regex_search(text, std::regex("name {3,}value"))) << text;
  EXPECT_NE(text.find("\"quoted\""), std::string::npos) << text;
}

TEST_F(TextPrint, UnreadableFilesFailWithThePrinterNamed) {
  const std::string prefix = "Printer Name: \"office-600\" - Error: ";
  // This header is one margin short: nine fields up to the colour and three margins make 12.
  EXPECT_EQ(Failure("0|0|DejaVu Sans|10|0|0|0|0|000000|1|1|1\ntext\n"),
            prefix + "The header of the text file has 12 fields; 13 are needed");
}

// Only a point is taken as the decimal sign, as in the 10.6 used above; a comma fails the whole
// job instead of printing in some other size.
TEST_F(TextPrint, ACommaInANumberFailsTheJob) {
  EXPECT_EQ(Failure("0|0|DejaVu Sans|10,5|0|0|0|0|000000|1|1|1|1\ntext\n"),
            "Printer Name: \"office-600\" - Error: '10,5' is not a valid floating point value");
}

TEST_F(TextPrint, AMissingFileFailsBeforeAnyJob) {
  CaptureFolder capture(Env(), kQueue);
  // Calls RunPath itself, because Failure would write the file first and here the file must not
  // exist.
  RunPath(run_, carried_, dir_ / "gone.wtxt", 1,
          [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
            PrintTextFile(target, file, count);
          });
  ASSERT_EQ(ui_.shown().size(), 1u);
  EXPECT_EQ(ui_.shown()[0].text, "Printer Name: \"office-600\" - Error: Cannot open file \"" +
                                     (dir_ / "gone.wtxt").string() + "\". No such file or directory");
  EXPECT_TRUE(closed_);
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

// Adds what a download of an encrypted job leaves behind: the flag and the client key. The
// metadata is left to each test, which must set it before printing, since that is where the right
// and the wrong pass phrase differ.
class EncryptedTextPrint : public TextPrint {
 protected:
  EncryptedTextPrint() {
    carried_.download.EncryptJob = true;
    carried_.download.ClientKey = security::CreateClientKey(security::kClientKeyBits);
    // Built from the key set on the line above, so the order matters: the key is dereferenced
    // here.
    encryption_ = std::make_unique<security::test::JobFileEncryption>(*carried_.download.ClientKey);
  }
  std::unique_ptr<security::test::JobFileEncryption> encryption_;
};

TEST_F(EncryptedTextPrint, IsDecryptedInMemoryAndPrinted) {
  carried_.download.EncMetadata = encryption_->Cookie();
  const std::string cipher = encryption_->Encrypt(std::string(kPlainHeader) + "\nSecret paragraph\n");
  const CapturedJob job = Print(cipher);
  EXPECT_NE(LayoutText(job.file).find("Secret paragraph"), std::string::npos);
  // The file on disk must still hold the cipher text after printing, so the plain text was never
  // written over it.
  EXPECT_EQ(korvalen::test::ReadFile(dir_ / "document.wtxt"), cipher) << "the file stays encrypted";
}

TEST_F(EncryptedTextPrint, AWrongPassPhraseIsADecryptionFailure) {
  // The metadata is made for another phrase than the one the file is encrypted with, so the key
  // itself is right and just the phrase is wrong.
  carried_.download.EncMetadata = encryption_->Cookie("another phrase");
  const std::string message =
      Failure(encryption_->Encrypt(std::string(kPlainHeader) + "\nSecret paragraph\n"));
  // Only the beginning is compared; what follows the second "Decryption error: " label is left
  // open and shown if the check fails.
  EXPECT_EQ(message.rfind("Error while decrypting: DecryptionError\r\nDecryption error: ", 0), 0u) << message;
}

}  // namespace
}  // namespace korvalen::render
