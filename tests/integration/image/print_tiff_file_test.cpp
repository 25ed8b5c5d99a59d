// ".wtif" job files printed through the shared cupsd's office queue: the page sequence and its two halves,
// placement and turns, the kinds of TIFF pages, and the failures the user sees.
#include "render/image/print_tiff_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/base64.h"
#include "image_job_test.h"
#include "render/duplex_prompt.h"
#include "render/options_trailer.h"
#include "security/rsa_key_pair.h"
#include "support/forged_images.h"
#include "support/job_container.h"
#include "support/process.h"
#include "support/run_document_path.h"
#include "support/server_side.h"

namespace korvalen::render::test {
namespace {

using korvalen::test::RunPath;
using korvalen::test::WithDirectoryLoop;
using korvalen::test::WithField;
using korvalen::test::WithFieldRenamed;
using korvalen::test::WriteTinyPages;

using korvalen::test::CapturedJob;
using korvalen::test::OptionsTrailer;
using korvalen::test::Raster;
using korvalen::test::RasterisePage;

constexpr int kDpi = 40;
// TIFF tags of the forged files.
constexpr uint16_t kImageWidth = 256;
constexpr uint16_t kImageLength = 257;
constexpr uint16_t kRowsPerStrip = 278;
constexpr uint16_t kJpegTables = 347;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

class PrintTiffFileTest : public ImageJobTest {
 protected:
  // A TIFF made by convert from the given images (one page each), at 72 dpi unless the arguments say else.
  std::string Tiff(const std::vector<std::string>& images) {
    const std::filesystem::path path = folder_.path() / "made.tif";
    std::vector<std::string> arguments = {"-density", "72", "-units", "PixelsPerInch"};
    arguments.insert(arguments.end(), images.begin(), images.end());
    arguments.push_back(path.string());
    Convert(arguments);
    return korvalen::test::ReadFile(path);
  }

  std::string ThreeColours() { return Tiff({"-size", "100x140", "xc:red", "xc:lime", "xc:blue"}); }

  // A page in one strip of Group 4 data, and a colour page in one strip of JPEG data with the tables kept
  // apart (JPEGTables), as libtiff writes them: both pass through as they are.
  std::string Group4Page() {
    return Tiff({"-size", "64x32", "xc:white", "-monochrome", "-compress", "Group4"});
  }
  std::string JpegPage() {
    const std::string rgb = (folder_.path() / "rgb.tif").string();
    const std::string jpeg = (folder_.path() / "jpeg.tif").string();
    Convert({"-size", "64x48", "xc:blue", "-density", "72", "-units", "PixelsPerInch", "-depth", "8", "-type",
             "TrueColor", rgb});
    korvalen::test::RunTool({"tiffcp", "-c", "jpeg", "-r", "100000", rgb, jpeg});
    return korvalen::test::ReadFile(jpeg);
  }

  std::filesystem::path JobFile(const std::string& image, const std::string& fields) {
    const std::filesystem::path path = folder_.path() / "scan.wtif";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image << OptionsTrailer(fields);
    return path;
  }

  void Print(const std::filesystem::path& path, int copies = 1) {
    RunPath(run_, carried_, path, copies,
            [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
              PrintTiffFile(target, file, count, Images());
            });
  }

  // The colour of each page of a job, read in the middle of what was printed on it.
  static std::vector<uint32_t> PageColours(const CapturedJob& job) {
    std::vector<uint32_t> colours;
    const int pages = PdfPageCount(job.file);
    for (int page = 1; page <= pages; ++page) {
      const Raster raster = RasterisePage(job.file, page, kDpi);
      const uint32_t colour = MiddleColour(raster, InkBox(raster));
      colours.push_back(IsNear(colour, kRed)     ? kRed
                        : IsNear(colour, kGreen) ? kGreen
                        : IsNear(colour, kBlue)  ? kBlue
                                                 : colour);
    }
    return colours;
  }
};

TEST_F(PrintTiffFileTest, PagesInSequenceReversedAndSelected) {
  Print(JobFile(ThreeColours(), "0|A|0|0|0|D|0|0|1"), 2);
  EXPECT_EQ(PageColours(capture_.WaitForNew(1).at(0)), (std::vector<uint32_t>{kRed, kGreen, kBlue}));
  EXPECT_EQ(printer_.Copies(), 2);
  Print(JobFile(ThreeColours(), "0|3,1-2|1|0|0|D|0|0|1"));
  EXPECT_EQ(PageColours(capture_.WaitForNew(1).at(0)), (std::vector<uint32_t>{kBlue, kGreen, kRed}));
  EXPECT_EQ(recording_.Texts(), std::vector<std::string>{});
}

TEST_F(PrintTiffFileTest, ManualDuplexPrintsTwoJobsAroundThePrompt) {
  recording_.AnswerWith({platform::Answer::kOk});
  Print(JobFile(ThreeColours(), "0|A|0|0|1|D|0|0|1"));
  const std::vector<CapturedJob> jobs = capture_.WaitForNew(2);
  EXPECT_EQ(PageColours(jobs[0]), (std::vector<uint32_t>{kGreen}));
  EXPECT_EQ(PageColours(jobs[1]), (std::vector<uint32_t>{kRed, kBlue}));
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].title, "Duplex");
  EXPECT_EQ(recording_.shown()[0].text, kDefaultDuplexMessage);
}

TEST_F(PrintTiffFileTest, CancelAtThePromptKeepsTheFirstHalfOnly) {
  recording_.AnswerWith({platform::Answer::kCancel});
  Print(JobFile(ThreeColours(), "0|A|0|0|1|" + Base64Encode("Turn the sheets") + "|0|0|1"));
  EXPECT_EQ(PageColours(capture_.WaitForNew(1).at(0)), (std::vector<uint32_t>{kGreen}));
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].text, "Turn the sheets");
  EXPECT_FALSE(printer_.Printing());
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
  EXPECT_EQ(closes_, 0);
}

TEST_F(PrintTiffFileTest, TrailerLongerThanTheEndReadFirstIsReadWhole) {
  // The document stays on disk; only the end of the file is read for the trailer at first.
  recording_.AnswerWith({platform::Answer::kCancel});
  const std::string message(100 * 1024, 'm');
  Print(JobFile(ThreeColours(), "0|A|0|0|1|" + Base64Encode(message) + "|0|0|1"));
  EXPECT_EQ(PageColours(capture_.WaitForNew(1).at(0)), (std::vector<uint32_t>{kGreen}));
  ASSERT_EQ(recording_.shown().size(), 1u);
  EXPECT_EQ(recording_.shown()[0].text, message);
}

TEST_F(PrintTiffFileTest, OnePageIgnoresManualDuplex) {
  Print(JobFile(Tiff({"-size", "100x140", "xc:red"}), "0|A|0|0|1|D|0|0|1"));
  EXPECT_EQ(PageColours(capture_.WaitForNew(1).at(0)), (std::vector<uint32_t>{kRed}));
  EXPECT_EQ(recording_.Texts(), std::vector<std::string>{});
}

TEST_F(PrintTiffFileTest, FitCentresAndActualSizeSitsInTheCorner) {
  // 100 x 140 at 72 dpi, fitted: as wide as the printable area, centred down the page.
  Print(JobFile(ThreeColours(), "0|1|0|0|0|D|0|0|1"));
  const int width = printer_.PageWidth();
  const int height = static_cast<int>(std::lround(width * 1.4));
  const int top = (printer_.PageHeight() - height) / 2;
  Box ink = InkBox(RasterisePage(capture_.WaitForNew(1).at(0).file, 1, kDpi));
  EXPECT_TRUE(Near(ink, Expected(0, top, width, top + height, kDpi))) << ink;

  // 300 x 150 pixels at 300 dpi is 600 x 300 device pixels: in the corner, or centred with AutoCenter.
  const std::string small = Tiff({"-density", "300", "-size", "300x150", "xc:blue"});
  Print(JobFile(small, "0|A|0|0|0|D|0|0|0"));
  ink = InkBox(RasterisePage(capture_.WaitForNew(1).at(0).file, 1, kDpi));
  EXPECT_TRUE(Near(ink, Expected(0, 0, 600, 300, kDpi))) << ink;
  Print(JobFile(small, "0|A|0|0|0|D|0|1|0"));
  ink = InkBox(RasterisePage(capture_.WaitForNew(1).at(0).file, 1, kDpi));
  const int x = (printer_.PageWidth() - 600) / 2;
  const int y = (printer_.PageHeight() - 300) / 2;
  EXPECT_TRUE(Near(ink, Expected(x, y, x + 600, y + 300, kDpi))) << ink;

  // The job's custom print size replaces the natural one.
  carried_.custom_paper = {1200, 900};
  Print(JobFile(small, "0|A|0|0|0|D|0|0|1"));
  ink = InkBox(RasterisePage(capture_.WaitForNew(1).at(0).file, 1, kDpi));
  EXPECT_TRUE(Near(ink, Expected(0, 0, 1200, 900, kDpi))) << ink;
}

TEST_F(PrintTiffFileTest, TurnsMoveTheCornerMarker) {
  // A landscape page, blue with a red marker in its top-left corner.
  const std::string marked =
      Tiff({"-size", "300x200", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 59,39"});
  struct Case {
    std::string fields;
    bool turned;
    bool marker_left;
    bool marker_top;
  };
  const std::vector<Case> cases = {
      {"0|A|0|0|0|D|1|0|1", true, true, false},    // automatic: a quarter counter-clockwise
      {"0|A|0|1|0|D|0|0|1", true, false, true},    // Rotation 1: a quarter clockwise
      {"0|A|0|2|0|D|0|0|1", false, false, false},  // Rotation 2: upside down
      {"0|A|0|0|0|D|0|0|1", false, true, true},    // as it is
  };
  for (const Case& c : cases) {
    Print(JobFile(marked, c.fields));
    const Raster raster = RasterisePage(capture_.WaitForNew(1).at(0).file, 1, kDpi);
    const Box ink = InkBox(raster);
    if (c.turned) {
      EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << c.fields << " " << ink;
    }
    const int x = c.marker_left ? ink.left + 2 : ink.right - 3;
    const int y = c.marker_top ? ink.top + 2 : ink.bottom - 3;
    EXPECT_TRUE(IsNear(raster.At(x, y), kRed)) << c.fields << " " << ink;
    EXPECT_TRUE(IsNear(MiddleColour(raster, ink), kBlue)) << c.fields;
  }
}

TEST_F(PrintTiffFileTest, KindsOfPagesAndGrayscale) {
  // A 16-bit grey page, a fax page (1 bit, Group 4) and a palette page, made one by one and put together.
  const std::vector<std::vector<std::string>> pages = {
      {"-size", "64x48", "gradient:black-white", "-depth", "16", "-colorspace", "Gray"},
      {"-size", "1728x400", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 863,399", "-monochrome",
       "-compress", "Group4"},
      {"-size", "32x32", "xc:red", "-type", "Palette"},
  };
  std::vector<std::string> tiffcp = {"tiffcp"};
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<std::string> arguments = pages[i];
    arguments.push_back((folder_.path() / ("page" + std::to_string(i) + ".tif")).string());
    Convert(arguments);
    tiffcp.push_back(arguments.back());
  }
  tiffcp.push_back((folder_.path() / "mixed.tif").string());
  korvalen::test::RunTool(tiffcp);
  const std::string info = korvalen::test::RunTool({"tiffinfo", (folder_.path() / "mixed.tif").string()});
  ASSERT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
  ASSERT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  const std::string mixed = korvalen::test::ReadFile(folder_.path() / "mixed.tif");
  Print(JobFile(mixed, "0|A|0|0|0|D|0|0|1"));
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  const std::vector<ListedImage> images = ListImages(job.file);
  ASSERT_EQ(images.size(), 3u);
  // Each page goes in at its own size (give or take the few pixels of padding cairo adds at the edges).
  EXPECT_NEAR(images[0].width, 64, 4);
  EXPECT_NEAR(images[1].width, 1728, 8);
  EXPECT_NEAR(images[1].height, 400, 8);
  EXPECT_NEAR(images[2].width, 32, 4);
  EXPECT_TRUE(
      IsNear(MiddleColour(RasterisePage(job.file, 3, kDpi), InkBox(RasterisePage(job.file, 3, kDpi))), kRed));

  Print(JobFile(ThreeColours(), "1|1|0|0|0|D|0|0|1"));
  const Raster grey = RasterisePage(capture_.WaitForNew(1).at(0).file, 1, kDpi);
  const uint32_t colour = MiddleColour(grey, InkBox(grey));
  EXPECT_EQ((colour >> 16) & 0xFF, colour & 0xFF) << std::hex << colour;
  EXPECT_EQ((colour >> 8) & 0xFF, colour & 0xFF) << std::hex << colour;
}

TEST_F(PrintTiffFileTest, BlackAndWhitePagesGoInAsGroup4Data) {
  // A fax page (204 x 196 dpi) black in its top-left quarter: in one strip with either bit order and with 0
  // for black instead of white, which pass as they are; in strips of 64 rows and LZW-compressed, which are
  // written again as one strip of Group 4 data.
  const auto fax = [&](const std::string& name, const std::string& polarity) {
    const std::string path = (folder_.path() / name).string();
    Convert({"-size", "1728x1100", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 863,549",
             "-monochrome", "-density", "204x196", "-units", "PixelsPerInch", "-define",
             "quantum:polarity=" + polarity, "-compress", "Group4", path});
    return path;
  };
  const std::string base = fax("fax.tif", "min-is-white");
  const std::string inverted = fax("inverted.tif", "min-is-black");
  struct Case {
    std::string source;
    std::vector<std::string> tiffcp_options;
  };
  const std::vector<Case> cases = {{base, {"-c", "g4", "-r", "100000"}},
                                   {base, {"-c", "g4", "-r", "100000", "-f", "lsb2msb"}},
                                   {inverted, {"-c", "g4", "-r", "100000"}},
                                   {base, {"-c", "g4", "-r", "64"}},
                                   {inverted, {"-c", "lzw", "-r", "64"}}};
  std::optional<Box> first_ink;
  for (const Case& c : cases) {
    std::vector<std::string> tiffcp = {"tiffcp"};
    tiffcp.insert(tiffcp.end(), c.tiffcp_options.begin(), c.tiffcp_options.end());
    const std::string made = (folder_.path() / "strips.tif").string();
    tiffcp.insert(tiffcp.end(), {c.source, made});
    korvalen::test::RunTool(tiffcp);
    Print(JobFile(korvalen::test::ReadFile(made), "1|A|0|0|0|D|0|0|1"));
    const CapturedJob job = capture_.WaitForNew(1).at(0);
    const std::vector<ListedImage> images = ListImages(job.file);
    std::string name = c.source;
    for (const std::string& option : c.tiffcp_options) name += " " + option;
    ASSERT_EQ(images.size(), 1u) << name;
    EXPECT_EQ(images[0].encoding, "ccitt") << name;
    EXPECT_EQ(images[0].width, 1728) << name;
    EXPECT_EQ(images[0].height, 1100) << name;
    EXPECT_EQ(images[0].bits, 1) << name;
    // Placed the same way every time, black where the page is black.
    const Raster raster = RasterisePage(job.file, 1, kDpi);
    const Box ink = InkBox(raster);
    EXPECT_TRUE(IsNear(MiddleColour(raster, ink), 0x000000)) << name << " " << ink;
    if (!first_ink) first_ink = ink;
    EXPECT_TRUE(Near(ink, *first_ink)) << ink << " against " << *first_ink;
  }
  // Fitted across the page and centred down it; the black quarter is its top-left quarter.
  const int width = printer_.PageWidth();
  const int height = static_cast<int>(std::lround(width * (1100.0 / 196) / (1728.0 / 204)));
  const int top = (printer_.PageHeight() - height) / 2;
  EXPECT_TRUE(Near(*first_ink, Expected(0, top, width / 2, top + height / 2, kDpi))) << *first_ink;
}

TEST_F(PrintTiffFileTest, JpegPagesGoInAsTheirJpegData) {
  // A blue page with a red marker in its top-left corner, JPEG-compressed by libtiff (YCbCr).
  const std::string rgb = (folder_.path() / "rgb.tif").string();
  Convert({"-size", "400x300", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 79,59", "-density", "100",
           "-units", "PixelsPerInch", "-depth", "8", "-type", "TrueColor", rgb});
  struct Case {
    std::string rows_per_strip;
    std::string fields;
    std::string encoding;
  };
  // One strip; strips of one and of three rows of 16 x 16 coding units (YCbCr at half size both ways),
  // joined; in grey, decoded.
  const std::vector<Case> cases = {{"100000", "0|A|0|0|0|D|0|0|1", "jpeg"},
                                   {"16", "0|A|0|0|0|D|0|0|1", "jpeg"},
                                   {"48", "0|A|0|0|0|D|0|0|1", "jpeg"},
                                   {"100000", "1|A|0|0|0|D|0|0|1", "image"}};
  for (const Case& c : cases) {
    const std::string made = (folder_.path() / "jpeg.tif").string();
    korvalen::test::RunTool({"tiffcp", "-c", "jpeg", "-r", c.rows_per_strip, rgb, made});
    Print(JobFile(korvalen::test::ReadFile(made), c.fields));
    const CapturedJob job = capture_.WaitForNew(1).at(0);
    const std::vector<ListedImage> images = ListImages(job.file);
    ASSERT_EQ(images.size(), 1u) << c.fields;
    EXPECT_EQ(images[0].encoding, c.encoding) << c.rows_per_strip << " " << c.fields;
    const Raster raster = RasterisePage(job.file, 1, kDpi);
    const Box ink = InkBox(raster);
    const uint32_t marker = raster.At(ink.left + 2, ink.top + 2);
    if (c.fields[0] == '1') {
      EXPECT_EQ((marker >> 16) & 0xFF, marker & 0xFF) << std::hex << marker;
    } else {
      EXPECT_TRUE(IsNear(marker, kRed)) << std::hex << marker;
      EXPECT_TRUE(IsNear(MiddleColour(raster, ink), kBlue)) << std::hex << MiddleColour(raster, ink);
    }
  }
}

TEST_F(PrintTiffFileTest, PrintingFailuresAreReportedAndTheStartedJobEnded) {
  struct Case {
    std::string image;
    std::string fields;
    std::string message;
    int printed_pages;  // drawn before the failure, which come out; 0: nothing is queued
  };
  const std::vector<Case> cases = {
      {ThreeColours(), "0|1,99|0|0|0|D|0|0|1", "Error: out_of_range\r\nList index out of bounds (98)", 1},
      // The first page fails: the job begun for it is taken back, not sent as a blank sheet.
      {ThreeColours(), "0|0|0|0|0|D|0|0|1", "Error: out_of_range\r\nList index out of bounds (-1)", 0},
      {ThreeColours(), "0|2,a|0|0|0|D|0|0|1", "Error: EConvertError\r\n'a' is not a valid integer value", 0},
      {"not an image at all", "0|A|0|0|0|D|0|0|1", "Error: EImageError\r\nCould not load TIF file.", 0},
      // A header whose only directory is missing.
      {std::string("II*\0\x08\0\0\0", 8), "0|A|0|0|0|D|0|0|1",
       "Error: EImageError\r\nCould not load TIF file.", 0},
      // Compressed data that would pass on as it is: refused above the size limits of a decoded page, and
      // decoded (which fails) when the strip lacks its tables or holds nothing after its frame header.
      {WithField(WithField(WithField(Group4Page(), kImageWidth, 1000000), kImageLength, 1000000),
                 kRowsPerStrip, 0xFFFFFFFF),
       "0|A|0|0|0|D|0|0|1",
       "Error: EImageError\r\nThe image is too large to print: 1000000 x 1000000 pixels (at most 32767 on a "
       "side and 128 megapixels).",
       0},
      {WithFieldRenamed(JpegPage(), kJpegTables, kJpegTables + 1), "0|A|0|0|0|D|0|0|1",
       "Error: EImageError\r\nPage 1 of the image could not be read.", 0},
      {korvalen::test::WithJpegStripZeroedAfterFrame(JpegPage()), "0|A|0|0|0|D|0|0|1",
       "Error: EImageError\r\nPage 1 of the image could not be read.", 0},
  };
  for (const Case& c : cases) {
    const size_t before = recording_.shown().size();
    const int closes = closes_;
    Print(JobFile(c.image, c.fields));
    EXPECT_EQ(TextsSince(before), std::vector<std::string>{c.message}) << c.fields;
    EXPECT_EQ(closes_, closes + 1);
    EXPECT_FALSE(printer_.Printing());
    if (c.printed_pages > 0) {
      EXPECT_EQ(PdfPageCount(capture_.WaitForNew(1).at(0).file), c.printed_pages) << c.fields;
    } else {
      EXPECT_TRUE(capture_.NewOnceDrained().empty()) << c.fields;
    }
  }
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

TEST_F(PrintTiffFileTest, HostileFilesEndClearlyInBoundedTime) {
  const std::filesystem::path many = folder_.path() / "many.tif";
  WriteTinyPages(many, kMaxImagePages + 1);
  const size_t before = recording_.shown().size();
  Print(JobFile(korvalen::test::ReadFile(many), "0|A|0|0|0|D|0|0|1"));
  EXPECT_EQ(
      TextsSince(before),
      std::vector<std::string>{
          "Error: EImageError\r\nThe image has 5001 pages; a file of more than 5000 pages is not printed."});
  EXPECT_TRUE(capture_.NewOnceDrained().empty());

  // A directory chain that runs back to its start is read once around.
  WriteTinyPages(many, 3);
  Print(JobFile(WithDirectoryLoop(korvalen::test::ReadFile(many)), "0|A|0|0|0|D|0|0|1"));
  const std::vector<CapturedJob> jobs = capture_.WaitForNew(1);
  EXPECT_LE(PdfPageCount(jobs.at(0).file), 3);
  EXPECT_FALSE(printer_.Printing());
}

TEST_F(PrintTiffFileTest, UnreadableOptionsReachTheCallerBeforeAnythingPrints) {
  EXPECT_THROW(Print(JobFile(ThreeColours(), "0|A|0|0|0|D|0|0")), ETrailerError);
  EXPECT_THROW(Print(JobFile(ThreeColours(), "0|A|0|x|0|D|0|0|1")), std::runtime_error);
  EXPECT_THROW(Print(JobFile(ThreeColours(), "0|1-|0|0|0|D|0|0|1")), std::runtime_error);
  EXPECT_EQ(recording_.Texts(), std::vector<std::string>{});
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

TEST_F(PrintTiffFileTest, EncryptedJobPrintsFromItsDecryptedContent) {
  carried_.download.EncryptJob = true;
  carried_.download.ClientKey = security::CreateClientKey(security::kClientKeyBits);
  const security::test::JobFileEncryption encryption(*carried_.download.ClientKey);
  carried_.download.EncMetadata = encryption.Cookie();
  const std::string plain = ThreeColours() + OptionsTrailer("0|2|0|0|0|D|0|0|1");
  const std::filesystem::path path = folder_.path() / "secret.wtif";
  korvalen::test::WriteFile(path, encryption.Encrypt(plain));
  Print(path);
  EXPECT_EQ(PageColours(capture_.WaitForNew(1).at(0)), (std::vector<uint32_t>{kGreen}));

  // A fax page passes through from the decrypted bytes as it does from a file.
  const std::string fax = (folder_.path() / "fax.tif").string();
  Convert({"-size", "1728x200", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 99,99", "-monochrome",
           "-density", "200", "-units", "PixelsPerInch", "-compress", "Group4", fax});
  korvalen::test::WriteFile(
      path, encryption.Encrypt(korvalen::test::ReadFile(fax) + OptionsTrailer("0|A|0|0|0|D|0|0|1")));
  Print(path);
  const std::vector<ListedImage> images = ListImages(capture_.WaitForNew(1).at(0).file);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].encoding, "ccitt");
  EXPECT_EQ(recording_.Texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvalen::render::test
