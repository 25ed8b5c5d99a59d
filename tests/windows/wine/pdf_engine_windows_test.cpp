// The Windows program's PDF engine (wpdfwin.lib on poppler's core and Splash), through the program's binding,
// run under Wine by korvalen-pdf-probe.exe on documents that cairo and qpdf make here: what it reports of
// pages, passwords and files that are no document, and how it draws a page into a rectangle of a device
// context.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/pdf/pdf_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

// Bits of the probe's last number, or-ed together and sent in decimal: kPrinting | kGrayscale is
// 0x808 and goes out as "2056".
constexpr int kPrinting = 0x800;
constexpr int kGrayscale = 0x08;
constexpr int kAnnotations = 0x01;

// Each test gets a temp folder of its own and talks to the engine only through the probe: text
// lines come back for "open" and "survive", a PPM file for "draw".
class PdfEngineOnWindows : public testing::Test {
 protected:
  // A document that the engine refuses is an ordinary answer ("error 4") with exit code 0, so any
  // other code fails the test. The expectation does not stop the test; the output goes back to the
  // caller in either case.
  std::string Probe(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = WindowsToolCommand("korvalen-pdf-probe.exe");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env = env_;
    options.timeout = std::chrono::seconds(120);
    const ProcessResult result = RunProcess(argv, options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string lines = result.out;  // a Windows console's line ends
    // The tests compare whole strings that end in a bare '\n', so a '\r' left in would fail them.
    std::erase(lines, '\r');
    return lines;
  }

  // Wine maps drive Z: to the root of the Unix file system, so the path must be absolute:
  // /tmp/a.pdf becomes Z:/tmp/a.pdf.
  static std::string WindowsPath(const std::filesystem::path& path) { return "Z:" + path.string(); }

  std::string Open(const std::filesystem::path& pdf, const std::string& password = "") {
    std::vector<std::string> arguments{"open", WindowsPath(pdf)};
    // An empty password is left off, so the probe gets two arguments and not a third that is
    // empty.
    if (!password.empty()) arguments.push_back(password);
    return Probe(arguments);
  }

  // The canvas after the probe drew page 0 of `pdf` into the rectangle.
  Raster Draw(const std::filesystem::path& pdf, int canvas_width, int canvas_height, int x, int y, int width,
              int height, int rotate, int flags) {
    // Each call uses the same file again; the pixels are in memory before the next call, so a test
    // can draw in a loop.
    const std::filesystem::path ppm = temp_ / "canvas.ppm";
    Probe({"draw", WindowsPath(pdf), "0", std::to_string(canvas_width), std::to_string(canvas_height),
           std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(height),
           std::to_string(rotate), std::to_string(flags), WindowsPath(ppm)});
    return ReadPpm(ppm);
  }

  // Reads a binary PPM: a text header, then three bytes per pixel, row by row from the top.
  static Raster ReadPpm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    Raster raster;
    in >> magic >> raster.width >> raster.height >> max;
    // One whitespace byte ends the header. It is taken with get(), because skipping whitespace
    // could swallow first pixels whose bytes look like blanks.
    in.get();
    for (int i = 0; i < raster.width * raster.height; ++i) {
      unsigned char rgb[3] = {};
      in.read(reinterpret_cast<char*>(rgb), 3);
      // Packed as 0xRRGGBB: the bytes 255, 0, 0 become 0xFF0000.
      raster.pixels.push_back(static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]));
    }
    // A failed read leaves the stream failed, so this one check covers the opening, the header and
    // every pixel.
    if (!in) throw std::runtime_error("short canvas " + path.string());
    return raster;
  }

  // Must stay above env_, whose initialiser uses it: members are initialised in the order of their
  // declaration.
  TempDir temp_;
  std::map<std::string, std::string> env_ = ProgramEnvironment(TestEnv::Load(), temp_);
};

// Leaves room for blending at edges, yet white fails on its green and blue, and pure blue on its
// red.
bool IsRed(std::uint32_t pixel) {
  return (pixel >> 16) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40;
}

// Sizes are those after the turn, and turns count quarters clockwise: the second page, turned by
// 90, swaps its sides and reports 1; the third, landscape and turned by 180, keeps them and
// reports 2.
TEST_F(PdfEngineOnWindows, PagesReportTheirSizesAndTurnsAsDisplayed) {
  std::vector<FixturePage> pages = NumberedPages(2);
  pages.push_back(NumberedPages(1, 841.89, 595.28)[0]);
  WritePdf(temp_ / "plain.pdf", pages);
  Qpdf(temp_ / "plain.pdf", {"--rotate=+90:2", "--rotate=180:3"}, temp_ / "turned.pdf");
  EXPECT_EQ(Open(temp_ / "turned.pdf"),
            "pages 3\n"
            "page 595.28 841.89 0\n"
            "page 841.89 595.28 1\n"
            "page 841.89 595.28 2\n");
}

// A missing password and a wrong one give the same error. For the right ones only the first line
// counts: "pages 2\n" is 8 characters.
TEST_F(PdfEngineOnWindows, EncryptedDocumentsOpenOnlyWithTheirPassword) {
  WritePdf(temp_ / "plain.pdf", NumberedPages(2));
  Qpdf(temp_ / "plain.pdf", {"--encrypt", "user-secret", "owner-secret", "256"}, temp_ / "locked.pdf");
  EXPECT_EQ(Open(temp_ / "locked.pdf"), "error 4\n");
  EXPECT_EQ(Open(temp_ / "locked.pdf", "guess"), "error 4\n");
  EXPECT_EQ(Open(temp_ / "locked.pdf", "user-secret").substr(0, 8), "pages 2\n");
  EXPECT_EQ(Open(temp_ / "locked.pdf", "owner-secret").substr(0, 8), "pages 2\n");
}

// What is no document is a format error; a damaged document either is one too or loads and draws what can
// be repaired, and nothing brings the program down.
TEST_F(PdfEngineOnWindows, DamagedDocumentsAreFormatErrorsOrDrawAndNeverCrash) {
  WritePdf(temp_ / "good.pdf", NumberedPages(3));
  const std::string good = ReadFile(temp_ / "good.pdf");
  std::vector<std::string> files = {"this is not a PDF document\n", "%PDF-1.7\n"};
  // The step is more than a 23rd of the size, so there are at most 23 cuts: 2300 bytes give a step
  // of 101 and lengths 0, 101, up to 2222. The first cut is the empty file, third in the list.
  for (size_t length = 0; length < good.size(); length += good.size() / 23 + 1)
    files.push_back(good.substr(0, length));
  // A fixed seed, so the same input is damaged in the same way on every run.
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    std::string bytes = good;
    // Overwrites 1 to 8 bytes, growing with the round and starting again after eight.
    for (int flip = 0; flip < 1 + round % 8; ++flip)
      bytes[random() % bytes.size()] = static_cast<char>(random());
    files.push_back(bytes);
  }
  // One run takes all the files, so a document that upsets the engine would also show in those
  // after it.
  std::vector<std::string> arguments{"survive"};
  for (size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path path = temp_ / ("damaged-" + std::to_string(i) + ".pdf");
    WriteFile(path, files[i]);
    arguments.push_back(WindowsPath(path));
  }
  std::istringstream lines(Probe(arguments));
  std::string line;
  size_t seen = 0;
  for (; std::getline(lines, line); ++seen) {
    if (seen < 3) {  // no document, a header alone, nothing
      EXPECT_EQ(line, "error 3") << "case " << seen;
    }
    EXPECT_TRUE(line == "error 3" || line.rfind("drawn ", 0) == 0) << "case " << seen << ": " << line;
  }
  // A probe that stopped halfway would print fewer lines than there are files.
  EXPECT_EQ(seen, files.size());
}

TEST_F(PdfEngineOnWindows, QuarterTurnsPlaceThePageInItsRectangle) {
  FixturePage sheet{200, 300, "", {}};
  // Blue covers the whole sheet, so the ink's box is the rectangle the page was drawn into; the
  // red marker shows which way it was turned.
  sheet.blocks = {{0, 0, 200, 300, 0, 0, 1}, CornerMarker(sheet)};
  WritePdf(temp_ / "in.pdf", {sheet});
  // The page is drawn at half size, its sides swapped for odd turns. The marker moves clockwise
  // from the top left: with one turn the rectangle ends at x = 180, and 177 lies just inside it.
  const struct {
    int rotate;
    int width, height;       // the rectangle, at (30, 20)
    int corner_x, corner_y;  // a pixel just inside the corner where the marker belongs
  } cases[] = {
      {0, 100, 150, 32, 22}, {1, 150, 100, 177, 22}, {2, 100, 150, 127, 167}, {3, 150, 100, 32, 117}};
  for (const auto& c : cases) {
    SCOPED_TRACE("rotate " + std::to_string(c.rotate));
    const Raster raster = Draw(temp_ / "in.pdf", 240, 200, 30, 20, c.width, c.height, c.rotate, kPrinting);
    const Box ink = InkBox(raster, 0xFF);
    EXPECT_EQ(ink.left, 30);
    EXPECT_EQ(ink.top, 20);
    // The right and bottom edges are one past the last pixel: 30 + 100 = 130.
    EXPECT_EQ(ink.right, 30 + c.width);
    EXPECT_EQ(ink.bottom, 20 + c.height);
    EXPECT_TRUE(IsRed(raster.At(c.corner_x, c.corner_y)));
    // The same pixel mirrored through the rectangle's centre: for no turn, 60 + 100 - 1 - 32 = 127
    // and 40 + 150 - 1 - 22 = 167.
    const int opposite_x = 2 * 30 + c.width - 1 - c.corner_x, opposite_y = 2 * 20 + c.height - 1 - c.corner_y;
    EXPECT_FALSE(IsRed(raster.At(opposite_x, opposite_y)));
  }
}

// A page far larger than one band comes out whole: each band holds its own part of the page, and the bands
// meet without a gap or a seam.
TEST_F(PdfEngineOnWindows, LargePagesAreDrawnInBandsThatMeet) {
  FixturePage sheet{200, 300, "", {}};
  // Three colours from top to bottom, so a band that held another part of the page would show the
  // wrong one.
  sheet.blocks = {{0, 0, 200, 100, 0, 0, 1}, {0, 100, 200, 100, 1, 0, 0}, {0, 200, 200, 100, 0, 1, 0}};
  WritePdf(temp_ / "in.pdf", {sheet});
  // 2400 x 3600 pixels (8.6 million, three bands): a stripe is 1200 rows.
  const Raster raster = Draw(temp_ / "in.pdf", 2400, 3600, 0, 0, 2400, 3600, 0, kPrinting);
  const std::uint32_t stripes[] = {0x0000FF, 0xFF0000, 0x00FF00};
  int wrong_rows = 0;
  for (int y = 0; y < raster.height; ++y) {
    const std::uint32_t expected = stripes[y / 1200];
    bool right = true;
    for (int x = 0; x < raster.width; x += 7) right = right && raster.At(x, y) == expected;
    // The first and last row of each stripe may blend with a neighbour and are not counted.
    // Counting rows gives one failure instead of thousands.
    if (!right && y % 1200 != 0 && y % 1200 != 1199) ++wrong_rows;
  }
  EXPECT_EQ(wrong_rows, 0);
}

// The expected greys weigh red, green and blue by 0.30, 0.59 and 0.11: 255 times these is about
// 77, 150 and 28. At one pixel per point, x = 50, 150 and 250 are the middles of the blocks.
TEST_F(PdfEngineOnWindows, GrayscaleGivesEachColourItsLuminosity) {
  FixturePage sheet{300, 100, "", {}};
  sheet.blocks = {{0, 0, 100, 100, 1, 0, 0}, {100, 0, 100, 100, 0, 1, 0}, {200, 0, 100, 100, 0, 0, 1}};
  WritePdf(temp_ / "in.pdf", {sheet});
  const Raster raster = Draw(temp_ / "in.pdf", 300, 100, 0, 0, 300, 100, 0, kPrinting | kGrayscale);
  for (const std::uint32_t pixel : raster.pixels) {
    const int r = static_cast<int>(pixel >> 16), g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    ASSERT_TRUE(r == g && g == b) << std::hex << pixel;
  }
  for (const auto& [x, grey] : {std::pair{50, 77}, {150, 150}, {250, 28}})
    EXPECT_NEAR(static_cast<int>(raster.At(x, 50) & 0xFF), grey, 3) << x;
}

// Annotations are drawn only when asked for, and then only those that print.
TEST_F(PdfEngineOnWindows, OnlyPrintingAnnotationsAreDrawnAndOnlyWhenAsked) {
  // PDF counts y from the bottom, so the band from 90 to 100 is the top ten rows of the canvas.
  const std::string blue_band = "0 0 1 rg 0 90 200 10 re f", red = "1 0 0 rg 0 0 60 60 re f";
  // An object's number is its place here plus one, and the references rely on it: a new object
  // belongs at the end.
  const std::string page_objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
      "<< /Length " + std::to_string(blue_band.size()) + " >> stream\n" + blue_band + "\nendstream",
      "<< /Type /Annot /Subtype /Square /Rect [20 20 80 80] /F 4 /AP << /N 7 0 R >> >>",    // prints
      "<< /Type /Annot /Subtype /Square /Rect [120 20 180 80] /F 6 /AP << /N 7 0 R >> >>",  // hidden
      "<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Length " + std::to_string(red.size()) +
          " >> stream\n" + red + "\nendstream"};
  std::string written = "%PDF-1.7\n";
  for (size_t i = 0; i < std::size(page_objects); ++i)
    written += std::to_string(i + 1) + " 0 obj\n" + page_objects[i] + "\nendobj\n";
  WriteFile(temp_ / "written.pdf", written + "trailer << /Root 1 0 R >>\n%%EOF\n");
  // The file is written without a cross-reference table; qpdf rebuilds it with warnings, which
  // this option keeps from counting as failure.
  Qpdf(temp_ / "written.pdf", {"--warning-exit-0"}, temp_ / "annotated.pdf");  // with its cross-references
  for (const bool annotations : {false, true}) {
    SCOPED_TRACE(annotations ? "with annotations" : "without");
    const Raster raster = Draw(temp_ / "annotated.pdf", 200, 100, 0, 0, 200, 100, 0,
                               kPrinting | (annotations ? kAnnotations : 0));
    // The page's own content shows in both rounds, so a white pixel below means an annotation left
    // out, not a page that failed to draw.
    EXPECT_EQ(raster.At(100, 5), 0x0000FFu);
    EXPECT_EQ(raster.At(50, 50), annotations ? 0xFF0000u : 0xFFFFFFu);
    EXPECT_EQ(raster.At(150, 50), 0xFFFFFFu);
  }
}

TEST_F(PdfEngineOnWindows, RectanglesThatCannotBeDrawnLeaveTheCanvasAlone) {
  WritePdf(temp_ / "in.pdf", NumberedPages(1));
  // A side of zero or less draws nothing, and the probe must still exit with 0.
  for (const auto& [width, height] : {std::pair{0, 100}, {100, 0}, {-50, 100}, {100, -50}}) {
    const Raster raster = Draw(temp_ / "in.pdf", 120, 120, 10, 10, width, height, 0, kPrinting);
    EXPECT_TRUE(InkBox(raster, 0xFF).Empty()) << width << "x" << height;
  }
}

}  // namespace
}  // namespace korvalen::test
