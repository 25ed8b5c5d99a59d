// Image files printed through the shared cupsd's office queue: where the image lands on the page, what
// is embedded, encrypted files, and files that are not what they claim to be.
#include "render/image/print_image_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "image_job_test.h"
#include "render/image/free_object.h"
#include "render/image/jpeg_frame.h"
#include "security/rsa_key_pair.h"
#include "support/forged_images.h"
#include "support/process.h"
#include "support/run_document_path.h"
#include "support/server_side.h"

namespace korvalen::render::test {
namespace {

using korvalen::test::PngClaiming;
using korvalen::test::RunPath;

using korvalen::test::CapturedJob;
using korvalen::test::RasterisePage;
using korvalen::test::RunTool;

// With the default tolerance of 2 raster pixels, an edge may be off by 24 device pixels, about a
// millimetre.
constexpr int kDpi = 50;  // one raster pixel is 12 device pixels

// Each test makes a file in the temporary folder, prints it through RunPath and examines the PDF
// captured from the queue. The printer and the carried-over state last for the whole test, so a
// second print starts from what the first one left.
class PrintImageFileTest : public ImageJobTest {
 protected:
  // A solid image made by convert; `name` carries the placement keys.
  std::filesystem::path Solid(const std::string& name, const std::string& size, const std::string& colour,
                              const std::vector<std::string>& options = {"-density", "72", "-units",
                                                                         "PixelsPerInch"}) {
    const std::filesystem::path path = folder_.path() / name;
    // A plain colour becomes a solid canvas, "red" turning into "xc:red"; a value with a colon,
    // such as "gradient:red-blue", already names an image source and goes in unchanged.
    std::vector<std::string> arguments = {"-size", size,
                                          colour.find(':') == std::string::npos ? "xc:" + colour : colour};
    // The options follow the image source, so that operators such as -colorspace act on an image
    // that is already there. The path must come last, since convert writes to its last argument.
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path.string());
    Convert(arguments);
    return path;
  }

  CapturedJob PrintOne(const std::filesystem::path& path, int copies = 1) {
    // This expectation does not stop the test: a file that is not recognised is still printed, and
    // both failures show.
    EXPECT_TRUE(IsImageFile(path, Images())) << path;
    RunPath(run_, carried_, path, copies,
            [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
              PrintImageFile(target, file, count, Images());
            });
    // Expects one job per call; a test that prints twice calls this twice and gets the newer job
    // each time.
    return capture_.WaitForNew(1).at(0);
  }

  static Box Ink(const CapturedJob& job) { return InkBox(RasterisePage(job.file, 1, kDpi)); }
};

TEST_F(PrintImageFileTest, FittedToThePrintableAreaAtItsTopLeftCorner) {
  const CapturedJob job = PrintOne(Solid("photo.png", "300x200", "red"), 2);
  // 300 x 200 at 72 dpi: 2500 x 1667 device pixels, enlarged until it spans the printable width.
  const int width = printer_.PageWidth();
  // 300 / 72 x 600 is 2500, and 200 / 72 x 600 rounds to 1667. A printable width of 4760, for
  // example, would give a height of 3174.
  const int height = static_cast<int>(std::lround(1667.0 * width / 2500));
  const Box ink = Ink(job);
  EXPECT_TRUE(Near(ink, Expected(0, 0, width, height, kDpi)))
      << ink << " vs " << Expected(0, 0, width, height, kDpi);
  EXPECT_TRUE(IsNear(MiddleColour(RasterisePage(job.file, 1, kDpi), ink), 0xFF0000));
  // The image goes in at its own size; the stretching is left to whoever renders the page.
  const std::vector<ListedImage> images = ListImages(job.file);
  // Stops the test on a wrong count, because the next lines read the first element.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 300);
  EXPECT_EQ(images[0].height, 200);
  // The count is checked as a setting of the printer, not by counting pages in the PDF.
  EXPECT_EQ(printer_.Copies(), 2);
  EXPECT_NE(job.info.dump().find("photo.png"), std::string::npos) << job.info.dump();
  EXPECT_TRUE(recording_.shown().empty());
}

TEST_F(PrintImageFileTest, PlacementKeysOfTheFileNameStretchTheImage) {
  // PW=2 PH=1 inches at PX=0.5 PY=1: (300, 600) to (1500, 1200), the aspect ratio not kept.
  const CapturedJob job = PrintOne(Solid("label_PX=0.5_PW=2_PY=1_PH=1.png", "100x100", "blue"));
  // At 50 dpi, with the margin of 8.33 pixels, the expected box runs from (33, 58) to (133, 108):
  // a 2:1 box from a square image.
  const Box ink = Ink(job);
  EXPECT_TRUE(Near(ink, Expected(300, 600, 1500, 1200, kDpi))) << ink;
  // PW without PH: fitted as if no key were there, PX and PY ignored.
  const Box fitted = Ink(PrintOne(Solid("PW=2_PX=3_PY=3.png", "100x100", "blue")));
  const int width = printer_.PageWidth();
  // A square image limited by the page width is as high as it is wide. Had PX and PY counted, the
  // box would start three inches further in.
  EXPECT_TRUE(Near(fitted, Expected(0, 0, width, width, kDpi))) << fitted;
}

TEST_F(PrintImageFileTest, LandscapeKeyTurnsThePaper) {
  // The orientation shows in the page size that pdfinfo reports: A4 with its two sides exchanged.
  const CapturedJob job = PrintOne(Solid("PO=L_wide.png", "300x100", "green"));
  const std::string info = RunTool({"pdfinfo", job.file.string()});
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +841.89 x 595.28 pts"))) << info;
  // A lower-case value leaves the orientation as it is.
  printer_.SetOrientation(printer::TPrinterOrientation::Portrait);
  // The same printer object has just printed the landscape job, so the orientation is put back
  // first; otherwise this page could be landscape without the key having done anything.
  const CapturedJob portrait = PrintOne(Solid("PO=l_wide.png", "300x100", "green"));
  const std::string portrait_info = RunTool({"pdfinfo", portrait.file.string()});
  EXPECT_TRUE(std::regex_search(portrait_info, std::regex("Page size: +595.28 x 841.89 pts")))
      << portrait_info;
}

TEST_F(PrintImageFileTest, ResolutionOfEachAxisGivesTheNaturalShape) {
  // 200 x 200 pixels at 300 x 150 dpi is two thirds of an inch wide and one and a third high.
  const std::filesystem::path jpeg = Solid(
      "scan.jpg", "200x200", "black", {"-density", "300x150", "-units", "PixelsPerInch", "-quality", "95"});
  const CapturedJob job = PrintOne(jpeg);
  const Box ink = Ink(job);
  const int height = printer_.PageHeight();
  // The natural size is 400 x 800 device pixels, a shape of 1:2. Fitted to the width it would be
  // twice as high as the page is wide, more than A4 has, so the height sets the scale and the
  // width is half of it.
  EXPECT_TRUE(Near(ink, Expected(0, 0, height / 2, height, kDpi))) << ink;
  const std::vector<ListedImage> images = ListImages(job.file);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 200);
  EXPECT_EQ(images[0].height, 200);
}

TEST_F(PrintImageFileTest, JpegDataGoesIntoTheDocumentAsItIsWhereReadersShowItAlike) {
  // The encoding and colour are the words that pdfimages prints in its list: "jpeg" means the data
  // was embedded as it is, "image" that decoded pixels were.
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* encoding;
    const char* colour;
  } cases[] = {
      {"baseline.jpg", {}, "jpeg", "rgb"},
      {"progressive.jpg", {"-interlace", "JPEG"}, "jpeg", "rgb"},
      {"grey.jpg", {"-colorspace", "Gray"}, "jpeg", "gray"},
      // Readers differ on inverted CMYK data: the decoded pixels go in instead.
      {"cmyk.jpg", {"-colorspace", "CMYK"}, "image", "rgb"},
  };
  for (const auto& item : cases) {
    std::vector<std::string> options = {"-density", "72", "-units", "PixelsPerInch", "-quality", "95"};
    // The options of the case come after the common ones, so the conversion to grey or CMYK is
    // done before the file is written.
    options.insert(options.end(), item.options.begin(), item.options.end());
    // Orange turned to grey would have a lightness of its own; a mid grey has a known value to
    // compare with.
    const std::string colour = std::string(item.name) == "grey.jpg" ? "gray50" : "orange";
    const CapturedJob job = PrintOne(Solid(item.name, "240x160", colour, options));
    const std::vector<ListedImage> images = ListImages(job.file);
    ASSERT_EQ(images.size(), 1u) << item.name;
    EXPECT_EQ(images[0].encoding, item.encoding) << item.name;
    EXPECT_EQ(images[0].colour, item.colour) << item.name;
    EXPECT_EQ(images[0].width, 240) << item.name;
    const korvalen::test::Raster raster = RasterisePage(job.file, 1, kDpi);
    // The CMYK case expects orange too, so a picture that came out inverted, which would be blue,
    // fails here.
    const uint32_t expected = colour == "orange" ? 0xFFA500 : 0x7F7F7F;
    // The tolerance of 16 leaves room for JPEG loss while staying well below the default of 40.
    EXPECT_TRUE(IsNear(MiddleColour(raster, InkBox(raster)), expected, 16))
        << item.name << std::hex << " " << MiddleColour(raster, InkBox(raster));
  }
}

TEST_F(PrintImageFileTest, TransparentPartsShowThePaper) {
  const std::filesystem::path png = folder_.path() / "half.png";
  // The corners of the rectangle are inclusive: 0 to 99 covers 100 x 100 pixels, the left half of
  // the canvas.
  Convert({"-size", "200x100", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 99,99", png.string()});
  const CapturedJob job = PrintOne(png);
  const Box ink = Ink(job);
  const int width = printer_.PageWidth();
  // Only the left half is red; the transparent right half stays white.
  EXPECT_TRUE(Near(ink, Expected(0, 0, width / 2, width / 2, kDpi))) << ink;
  const std::vector<ListedImage> images = ListImages(job.file);
  // The picture and its transparency are two entries in the list, the soft mask following the
  // image it belongs to.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1].type, "smask");
}

// A BMP of 40 x 20 blue pixels whose header records 0 pixels per metre.
std::string BmpWithoutResolution() {
  std::string pixels;
  // BMP stores blue first, so these three bytes are one blue pixel. The explicit length keeps the
  // zero bytes, which would otherwise end the string. A row of 40 pixels takes 120 bytes, a
  // multiple of four, so the rows need no padding.
  for (int i = 0; i < 40 * 20; ++i) pixels += std::string("\xFF\x00\x00", 3);
  // Lowest byte first: the file size 54 + 2400 = 2454, or 0x996, becomes 96 09 00 00.
  auto le32 = [](uint32_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  };
  // The pixels begin at byte 54, after the file header of 14 bytes and the information header of
  // 40.
  std::string bmp = "BM" + le32(54 + static_cast<uint32_t>(pixels.size())) + le32(0) + le32(54);
  // In order: header size, width, height, one plane with 24 bits per pixel, no compression, size
  // of the pixel data, the horizontal and vertical resolution, both 0, and two colour counts.
  bmp += le32(40) + le32(40) + le32(20) + std::string("\x01\x00\x18\x00", 4) + le32(0) +
         le32(static_cast<uint32_t>(pixels.size())) + le32(0) + le32(0) + le32(0) + le32(0);
  return bmp + pixels;
}

TEST_F(PrintImageFileTest, NoRecordedResolutionCountsAsSeventyTwoDpi) {
  const std::filesystem::path bmp = folder_.path() / "plain.bmp";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is printed.
  std::ofstream(bmp, std::ios::binary) << BmpWithoutResolution();
  const Box ink = Ink(PrintOne(bmp));
  const int width = printer_.PageWidth();
  // The same resolution on both axes keeps the 2:1 shape of 40 x 20 pixels, so the height is half
  // the width.
  EXPECT_TRUE(Near(ink, Expected(0, 0, width, width / 2, kDpi))) << ink;
}

TEST_F(PrintImageFileTest, FilesThatAreNotWhatTheyClaimFailClearlyAndPrintNothing) {
  const std::string png = korvalen::test::ReadFile(Solid("small.png", "20x20", "red"));
  const std::string jpeg = korvalen::test::ReadFile(Solid("big.jpg", "400x300", "gradient:red-blue", {}));
  struct Case {
    std::string name;
    std::string content;
    std::string message;
  };
  std::string gif = korvalen::test::ReadFile(Solid("small.gif", "20x20", "red"));
  // The six bytes of the signature come first, then width and height in two bytes each; the rest
  // of the file stays valid.
  gif.replace(6, 4, "\xFF\xFF\xFF\xFF");  // the logical screen: 65535 x 65535
  // The 40000 x 10 picture has only 400,000 pixels, far below the megapixel limit, so it is the
  // limit on a side that refuses it.
  const std::vector<Case> cases = {
      // The image library reads no GIF size without decoding; the file's own blocks tell it.
      {"huge.gif", gif,
       "The image is too large to print: 65535 x 65535 pixels (at most 32767 on a side and 128 megapixels)."},
      {"huge.png", PngClaiming(png, 65535, 65535),
       "The image is too large to print: 65535 x 65535 pixels (at most 32767 on a side and 128 megapixels)."},
      {"wide.png", PngClaiming(png, 40000, 10),
       "The image is too large to print: 40000 x 10 pixels (at most 32767 on a side and 128 megapixels)."},
      // Known by its extension only: accepted as an image, then not readable.
      {"notes.png", "just some text, no picture", "The image \"notes.png\" could not be read."},
      {"cut.jpg", jpeg.substr(0, 20), "The image \"cut.jpg\" could not be read."},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = folder_.path() / c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    // All five files pass this check, so the refusal has to come from the printing itself.
    EXPECT_TRUE(IsImageFile(path, Images())) << c.name;
    try {
      RunPath(run_, carried_, path, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
        PrintImageFile(target, file, count, Images());
      });
      // Reached only if nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EImageError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    // A job left open by one case would also get in the way of the next, which uses the same
    // printer.
    EXPECT_FALSE(printer_.Printing());
  }
  // One check after the loop covers all the cases: none of them may have queued a job.
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
  EXPECT_TRUE(recording_.shown().empty());
}

TEST_F(PrintImageFileTest, TruncatedJpegPrintsWhatDecodesOrFailsButNeverCrashes) {
  const std::string jpeg = korvalen::test::ReadFile(Solid("whole.jpg", "400x300", "gradient:red-blue", {}));
  const std::filesystem::path cut = folder_.path() / "cut.jpg";
  // Half of the data keeps the start of the file but loses the end of the picture and the end
  // marker.
  std::ofstream(cut, std::ios::binary) << jpeg.substr(0, jpeg.size() / 2);
  try {
    RunPath(run_, carried_, cut, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
      PrintImageFile(target, file, count, Images());
    });
    const std::vector<ListedImage> images = ListImages(capture_.WaitForNew(1).at(0).file);
    ASSERT_EQ(images.size(), 1u);
    // If the picture prints at all, it keeps its full width of 400 pixels although part of its
    // data is gone.
    EXPECT_EQ(images[0].width, 400);
  } catch (const EImageError& error) {
    EXPECT_EQ(std::string(error.what()), "The image \"cut.jpg\" could not be read.");
  }
  // Holds for both outcomes, a printed page and a reported error.
  EXPECT_FALSE(printer_.Printing());
}

TEST_F(PrintImageFileTest, FormatsWithoutAnEnabledReaderAreNoImages) {
  for (const std::string name : {"picture.tga", "picture.pcx", "picture.psd", "picture.xpm"}) {
    // convert picks the format from the extension, so these are real pictures and not mere names;
    // the empty options leave out the resolution.
    const std::filesystem::path path = Solid(name, "10x10", "red", {});
    EXPECT_FALSE(IsImageFile(path, Images())) << name;
  }
  const std::filesystem::path text = folder_.path() / "readme.txt";
  std::ofstream(text) << "no picture";
  EXPECT_FALSE(IsImageFile(text, Images()));
  // A path with no file behind it gives false here, not an exception.
  EXPECT_FALSE(IsImageFile(folder_.path() / "missing.doc", Images()));
}

// Runs the same printing with the download marked as encrypted; a test encrypts its file on disk
// before it prints.
class EncryptedImageTest : public PrintImageFileTest {
 protected:
  EncryptedImageTest() {
    carried_.download.EncryptJob = true;
    carried_.download.ClientKey = security::CreateClientKey(security::kClientKeyBits);
    // The order matters: the encryption is built from the client key, and the cookie comes from
    // the encryption.
    encryption_ = std::make_unique<security::test::JobFileEncryption>(*carried_.download.ClientKey);
    carried_.download.EncMetadata = encryption_->Cookie();
  }
  // The plain file replaced by its encrypted form.
  void Encrypt(const std::filesystem::path& path) {
    // The plain content is read completely before the same path is written again.
    korvalen::test::WriteFile(path, encryption_->Encrypt(korvalen::test::ReadFile(path)));
  }
  // Held by pointer because the key it needs is made only in the constructor's body, after the
  // members are initialised.
  std::unique_ptr<security::test::JobFileEncryption> encryption_;
};

TEST_F(EncryptedImageTest, IsDecryptedInMemoryAndPrinted) {
  const std::filesystem::path path = Solid("secret_PW=1_PH=1.png", "30x30", "red");
  Encrypt(path);
  // Kept to compare with the file after printing, which shows that no plain content was written
  // back to it.
  const std::string cipher = korvalen::test::ReadFile(path);
  RunPath(run_, carried_, path, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
    PrintImageFile(target, file, count, Images());
  });
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  // One inch each way is 600 device pixels; without PX and PY the image sits at the corner of the
  // printable area.
  EXPECT_TRUE(Near(Ink(job), Expected(0, 0, 600, 600, kDpi))) << Ink(job);
  EXPECT_EQ(korvalen::test::ReadFile(path), cipher) << "the file stays encrypted";
  EXPECT_TRUE(recording_.shown().empty());
}

TEST_F(EncryptedImageTest, DecryptedJpegGoesIntoTheDocumentAsItIs) {
  const std::filesystem::path path =
      Solid("secret.jpg", "40x30", "orange", {"-density", "72", "-units", "PixelsPerInch", "-quality", "95"});
  Encrypt(path);
  RunPath(run_, carried_, path, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
    PrintImageFile(target, file, count, Images());
  });
  const CapturedJob job = capture_.WaitForNew(1).at(0);
  const std::vector<ListedImage> images = ListImages(job.file);
  ASSERT_EQ(images.size(), 1u);
  // The encoding shows that JPEG data is embedded unchanged from memory too, not just from a file
  // on disk.
  EXPECT_EQ(images[0].encoding, "jpeg");
  const korvalen::test::Raster raster = RasterisePage(job.file, 1, kDpi);
  EXPECT_TRUE(IsNear(MiddleColour(raster, InkBox(raster)), 0xFFA500, 16));
}

TEST_F(EncryptedImageTest, DecryptionFailureIsReportedAndNothingPrints) {
  // Fixed bytes: with the wrong pass phrase a changing file would decrypt, by chance, to valid padding once
  // in a few hundred runs.
  const std::filesystem::path path = folder_.path() / "secret.png";
  korvalen::test::WriteFile(path, encryption_->Encrypt(std::string(security::test::kFixedPlainText)));
  // The cookie is replaced after the file is encrypted, so the carried pass phrase no longer fits
  // the content.
  carried_.download.EncMetadata = encryption_->Cookie("another phrase");
  RunPath(run_, carried_, path, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
    PrintImageFile(target, file, count, Images());
  });
  // Unlike an unreadable image, a failed decryption does not leave RunPath as an exception: it is
  // shown to the user as one message.
  ASSERT_EQ(recording_.Texts().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the message free.
  EXPECT_EQ(recording_.Texts()[0].rfind("Error while decrypting: DecryptionError\r\n", 0), 0u)
      << recording_.Texts()[0];
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

TEST_F(EncryptedImageTest, DecryptedContentIsRecognisedByContentAlone) {
  const std::filesystem::path path = folder_.path() / "notes.png";
  std::ofstream(path) << "decrypts to text, not to a picture";
  Encrypt(path);
  // Decryption works here, but the result is text. The extension .png does not help, and the error
  // reaches the caller.
  EXPECT_THROW(RunPath(run_, carried_, path, 1,
                       [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
                         PrintImageFile(target, file, count, Images());
                       }),
               EImageError);
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

// `jpeg` with its last scan repeated until it has `scans` scans.
std::string WithScans(const std::string& jpeg, std::size_t scans) {
  // Finds the marker that starts the last scan. Inside compressed data an FF byte is followed by
  // 00 or a restart marker, so the match is not picture data.
  const std::size_t last = jpeg.rfind("\xFF\xDA");
  // Drops the two bytes of the end marker, which must be the last in `jpeg`; they are put back
  // after the copies.
  std::string repeated = jpeg.substr(0, jpeg.size() - 2);
  // Each round adds one scan: from 6 scans to 8 takes two copies. A file that already has enough
  // gets none. The copies reuse the tables in force at the last scan.
  for (std::size_t count = CountJpegScans(jpeg); count < scans; ++count)
    repeated += jpeg.substr(last, jpeg.size() - 2 - last);
  return repeated + "\xFF\xD9";
}

// Whether the PDF document keeps the JPEG as it is (grey) or the image is decoded (CMYK), and whether it
// comes from the file or from memory after decryption: every way is refused before the library reads it.
TEST_F(EncryptedImageTest, AJpegWithMoreScansThanTheDecoderAllowsIsRefusedHoweverItArrives) {
  // Two colour spaces, each plain and encrypted, go one scan over the limit; the last case sits
  // exactly on it.
  const struct {
    std::string name;
    std::string colour_space;
    bool encrypted;
    std::size_t scans;
  } cases[] = {
      {"grey.jpg", "Gray", false, kMaxJpegScans + 1},  {"cmyk.jpg", "CMYK", false, kMaxJpegScans + 1},
      {"grey_e.jpg", "Gray", true, kMaxJpegScans + 1}, {"cmyk_e.jpg", "CMYK", true, kMaxJpegScans + 1},
      {"limit.jpg", "Gray", false, kMaxJpegScans},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path =
        Solid(c.name, "64x64", "gray60", {"-colorspace", c.colour_space, "-interlace", "JPEG"});
    const std::string jpeg = WithScans(korvalen::test::ReadFile(path), c.scans);
    // The scans are added to the plain JPEG first and the result is encrypted afterwards, so the
    // decrypted bytes are the ones with too many scans.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
    if (c.encrypted) Encrypt(path);
    // The fixture switches encryption on for the whole test, so the plain cases have to switch it
    // off again.
    carried_.download.EncryptJob = c.encrypted;
    // The limit is inclusive: a file with exactly kMaxJpegScans scans still prints.
    if (c.scans <= kMaxJpegScans) {
      RunPath(run_, carried_, path, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
        PrintImageFile(target, file, count, Images());
      });
      // Takes the job out of the capture folder, so that it does not count as left over.
      EXPECT_EQ(capture_.WaitForNew(1).size(), 1u);
      continue;
    }
    try {
      RunPath(run_, carried_, path, 1, [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) {
        PrintImageFile(target, file, count, Images());
      });
      ADD_FAILURE() << "printed";
    } catch (const EImageError& error) {
      EXPECT_EQ(std::string(error.what()), "The image \"" + c.name + "\" could not be read.");
    }
    EXPECT_FALSE(printer_.Printing());
    // Checked within each round, so that a job which slips through is reported under the name of
    // its own case.
    EXPECT_TRUE(capture_.NewOnceDrained().empty());
  }
  EXPECT_TRUE(recording_.shown().empty());
}

}  // namespace
}  // namespace korvalen::render::test
