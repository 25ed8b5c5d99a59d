// The cairo/pango canvas: pixels where they belong, text in the PDF at the printer's resolution, and the
// job check before every drawing operation.
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <regex>
#include <string>

#include "printer/cairo/cairo_handles.h"
#include "printer/printer_error.h"
#include "recording_printer.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::printer::test {
namespace {

// A cairo surface with a context to draw on it. Members are destroyed in reverse order, so the
// context goes before the surface it draws on; keep them declared this way round.
struct Surface {
  CairoSurfacePtr surface;
  CairoPtr context;

  explicit Surface(cairo_surface_t* made) : surface(made), context(cairo_create(made)) {}
};

Surface WhiteImage(int width, int height) {
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  // A new image surface starts out as zeros, which is black in this format, so it has to be
  // painted white to stand for paper.
  cairo_set_source_rgb(image.context.get(), 1, 1, 1);
  cairo_paint(image.context.get());
  return image;
}

// The pixel as 0xRRGGBB.
uint32_t Pixel(cairo_surface_t* image, int x, int y) {
  // Cairo may hold back drawing, so it is flushed before the memory is read. Rows can be padded,
  // so the row is found by the stride in bytes and not by the width. The top byte of an RGB24
  // pixel is unused and is masked off.
  cairo_surface_flush(image);
  const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

RecordingSetup Printer(int dpi) {
  RecordingSetup setup;
  setup.printers = {"Solo"};
  setup.dpi = dpi;
  return setup;
}

// The byte order is the reverse of the image's, so this colour reads back from Pixel as 0xFF0000.
constexpr TColor kRed = 0x0000FF;  // red + green * 256 + blue * 65536

TEST(PrinterCanvas, DrawsInPrinterPixelsFromThePrintableCorner) {
  struct Case {
    int dpi;
    TRect rect;             // device pixels
    TRect expected_pixels;  // image pixels at 72 per inch, printable corner at (20, 30)
  };
  // In the last case 600 pixels at 600 per inch are 72 image pixels. The rectangle therefore runs
  // from 20 + 72 = 92 to 20 + 144 = 164 across, and from 30 to 30 + 72 = 102 down.
  for (const Case& c :
       {Case{72, {0, 0, 10, 10}, {20, 30, 30, 40}}, Case{144, {0, 0, 20, 20}, {20, 30, 30, 40}},
        Case{600, {600, 0, 1200, 600}, {92, 30, 164, 102}}}) {
    Surface image = WhiteImage(200, 200);
    RecordingPrinter printer(Printer(c.dpi));
    printer.BeginDoc();
    TCairoCanvas& canvas = CairoCanvas(printer);
    // The corner is handed over in device pixels, so 20 image pixels become 166.67 at 600 per
    // inch.
    canvas.Attach(image.context.get(), c.dpi, c.dpi, 20.0 * c.dpi / 72, 30.0 * c.dpi / 72);
    canvas.Brush().Color = kRed;
    canvas.FillRect(c.rect);
    printer.EndDoc();
    const TRect& e = c.expected_pixels;
    // Right and bottom are exclusive: the last red pixel lies one before them, and the pixel at
    // them is still paper.
    EXPECT_EQ(Pixel(image.surface.get(), e.Left, e.Top), 0xFF0000u) << c.dpi;
    EXPECT_EQ(Pixel(image.surface.get(), e.Right - 1, e.Bottom - 1), 0xFF0000u) << c.dpi;
    EXPECT_EQ(Pixel(image.surface.get(), e.Left - 1, e.Top), 0xFFFFFFu) << c.dpi;
    EXPECT_EQ(Pixel(image.surface.get(), e.Right, e.Bottom), 0xFFFFFFu) << c.dpi;
  }
}

TEST(PrinterCanvas, StretchesAnImageIntoARectangle) {
  Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2));
  const uint32_t colours[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x000000}};
  // Cairo asks for a flush before its memory is written directly and for mark_dirty afterwards;
  // without them it may work with stale pixels.
  cairo_surface_flush(picture.surface.get());
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture.surface.get()) +
                                            y * cairo_image_surface_get_stride(picture.surface.get()));
    for (int x = 0; x < 2; ++x) row[x] = colours[y][x];
  }
  cairo_surface_mark_dirty(picture.surface.get());

  Surface image = WhiteImage(200, 200);
  RecordingPrinter printer(Printer(72));
  printer.BeginDoc();
  CairoCanvas(printer).Attach(image.context.get(), 72, 72, 0, 0);
  CairoCanvas(printer).StretchDraw({10, 10, 110, 110}, picture.surface.get());
  printer.EndDoc();
  // Each source pixel covers 50 by 50 image pixels, with the seams at 60. The points looked at lie
  // well away from the seams, where neighbouring colours could blend.
  EXPECT_EQ(Pixel(image.surface.get(), 20, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(image.surface.get(), 100, 20), 0x00FF00u);
  EXPECT_EQ(Pixel(image.surface.get(), 20, 100), 0x0000FFu);
  EXPECT_EQ(Pixel(image.surface.get(), 100, 100), 0x000000u);
  EXPECT_EQ(Pixel(image.surface.get(), 5, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image.surface.get(), 115, 115), 0xFFFFFFu);
}

TEST(PrinterCanvas, StretchesPixelsIntoARectangleWithTheirTransparentPartsShowingThePaper) {
  // Pixels are 0xAARRGGBB, row by row from the top. An alpha of 0x80 is 128 of 255, so black at
  // that strength leaves 255 - 128 = 127, or 0x7F, of the white paper.
  const TPixelImage pixels{2, 2, {0xFFFF0000, 0xFF00FF00, 0x80000000, 0x00000000}};
  Surface image = WhiteImage(200, 200);
  RecordingPrinter printer(Printer(72));
  printer.BeginDoc();
  CairoCanvas(printer).Attach(image.context.get(), 72, 72, 0, 0);
  printer.Canvas().StretchDraw({10, 10, 110, 110}, pixels);
  // A 2 by 2 image needs four pixels and this one has a single one. It must be passed over without
  // drawing, so the paper at (170, 170) stays white.
  printer.Canvas().StretchDraw({150, 150, 190, 190}, TPixelImage{2, 2, {0xFF000000}});  // too few pixels
  printer.EndDoc();
  EXPECT_EQ(Pixel(image.surface.get(), 20, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(image.surface.get(), 100, 20), 0x00FF00u);
  EXPECT_EQ(Pixel(image.surface.get(), 20, 100) & 0xFF, 0x7Fu);  // half black on white
  EXPECT_EQ(Pixel(image.surface.get(), 100, 100), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image.surface.get(), 170, 170), 0xFFFFFFu);
}

TEST(PrinterCanvas, DrawingOutsideAJobIsRefused) {
  Surface image = WhiteImage(10, 10);
  Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  RecordingPrinter printer(Printer(72));
  // BeginDoc passes this context on to the canvas and EndDoc takes it away again, as the two
  // Handle checks show.
  printer.context = image.context.get();
  printer.BeginDoc();
  EXPECT_EQ(CairoCanvas(printer).Handle(), image.context.get());
  printer.EndDoc();
  EXPECT_EQ(CairoCanvas(printer).Handle(), nullptr);
  TCairoCanvas& canvas = CairoCanvas(printer);
  const std::function<void()> operations[] = {
      [&] { canvas.TextOut(0, 0, "x"); },
      [&] {
        canvas.FillRect({0, 0, 1, 1});
      },
      [&] {
        canvas.Rectangle({0, 0, 1, 1});
      },
      [&] { canvas.MoveTo(0, 0); },
      [&] { canvas.LineTo(1, 1); },
      [&] {
        canvas.StretchDraw({0, 0, 1, 1}, picture.surface.get());
      },
  };
  for (const auto& operation : operations) {
    EXPECT_EQ(ThrownMessage<EPrinter>(operation), "Printer is not printing");
  }
  // Measuring needs no job and no attached context, so callers can lay out text before they begin
  // one.
  EXPECT_GT(canvas.TextWidth("measuring is allowed"), 0);
}

TEST(PrinterCanvas, FontSizesInPointsFollowTheResolution) {
  RecordingPrinter low(Printer(72));
  RecordingPrinter high(Printer(600));
  for (RecordingPrinter* printer : {&low, &high}) {
    printer->BeginDoc();  // sets the font's pixels per inch to the printer's
    printer->Canvas().Font().Size = 12;
  }
  // 12 points are 12 pixels at 72 per inch and 100 at 600, a ratio of 8.33. The 3 per cent leave
  // room for sizes rounded to whole pixels.
  const double ratio = 600.0 / 72.0;
  EXPECT_NEAR(high.Canvas().TextHeight("MOQqpj"), low.Canvas().TextHeight("MOQqpj") * ratio,
              low.Canvas().TextHeight("MOQqpj") * ratio * 0.03);
  EXPECT_NEAR(high.Canvas().TextWidth("A line of text"), low.Canvas().TextWidth("A line of text") * ratio,
              low.Canvas().TextWidth("A line of text") * ratio * 0.03);
  // The font keeps the resolution that BeginDoc gave it, so ending the job must not change a
  // measurement.
  const int in_job = high.Canvas().TextWidth("A line of text");
  high.EndDoc();
  EXPECT_EQ(high.Canvas().TextWidth("A line of text"), in_job);  // the same outside the job
  low.EndDoc();
}

TEST(PrinterCanvas, TextLandsInThePdfAtItsPlaceAndSize) {
  korvalen::test::TempDir dir;
  const auto pdf = dir / "page.pdf";
  {
    // The page is A4 in points. The inner braces matter: the PDF is complete once its surface is
    // destroyed, and that has to happen before pdftotext reads the file.
    Surface page(cairo_pdf_surface_create(pdf.c_str(), 595.28, 841.89));
    RecordingPrinter printer(Printer(600));
    printer.context = page.context.get();
    printer.BeginDoc();
    TPrinterCanvas& canvas = printer.Canvas();
    canvas.Font().Name = "DejaVu Sans";
    canvas.Font().Size = 12;
    canvas.Font().Bold = true;
    canvas.Font().Underline = true;
    canvas.TextOut(600, 1200, "Korvalen");  // one inch from the left, two from the top
    printer.EndDoc();
  }
  korvalen::test::ProcessOptions options;
  options.env = korvalen::test::BaseEnvironment();
  const auto result = korvalen::test::RunProcess({"pdftotext", "-bbox", pdf.string(), "-"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::smatch word;
  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote, which would end a plain one. The groups are the left, top and bottom edges.
  ASSERT_TRUE(std::regex_search(
      result.out, word,
      std::regex(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Korvalen<)re")))
      << result.out;
  // The boxes are in points from the top left, so 600 and 1200 pixels become 72 and 144. A font
  // wrongly sized for 72 per inch would be 12 pixels high here, a mere 1.44 points.
  const double x = std::stod(word[1]);
  const double top = std::stod(word[2]);
  const double bottom = std::stod(word[3]);
  EXPECT_NEAR(x, 72.0, 2.0);
  EXPECT_NEAR(top, 144.0, 4.0);
  EXPECT_GT(bottom - top, 10.0);  // a 12-point font, not one sized for 96 dots per inch or for 72
  EXPECT_LT(bottom - top, 17.0);
}

// The boxes pdftotext finds for `word` on the page, in points.
std::vector<std::pair<double, double>> WordSpans(const std::filesystem::path& pdf, const std::string& word) {
  korvalen::test::ProcessOptions options;
  options.env = korvalen::test::BaseEnvironment();
  const auto result = korvalen::test::RunProcess({"pdftotext", "-bbox", pdf.string(), "-"}, options);
  // EXPECT rather than ASSERT, as a fatal check cannot be used in a function that returns a value.
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::pair<double, double>> spans;
  // The word goes into the pattern unescaped, so it must hold no characters special to a regular
  // expression. Each span is the left and right edge.
  const std::regex box(R"re(xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">)re" + word + "<");
  for (std::sregex_iterator it(result.out.begin(), result.out.end(), box), end; it != end; ++it) {
    spans.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  return spans;
}

// A text of many pieces: measured as the sum of its pieces, stopping early when only a limit matters, and
// drawn where a whole layout would put it, right-aligned as well as from the left.
TEST(PrinterCanvas, ALongTextIsMeasuredAndDrawnInPieces) {
  korvalen::test::TempDir dir;
  const auto pdf = dir / "long.pdf";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Korvalen ";
  text += "End";
  {
    Surface page(cairo_pdf_surface_create(pdf.c_str(), 595.28, 841.89));
    RecordingPrinter printer(Printer(600));
    printer.context = page.context.get();
    printer.BeginDoc();
    TPrinterCanvas& canvas = printer.Canvas();
    canvas.Font().Name = "DejaVu Sans";
    canvas.Font().Size = 10;
    const int width = canvas.TextWidth(text);
    // The tolerance allows one pixel of rounding for each of the 3000 repeated words.
    EXPECT_NEAR(width, 3000 * canvas.TextWidth("Korvalen ") + canvas.TextWidth("End"), 3000);
    EXPECT_EQ(canvas.TextWidthUpTo(text, INT_MAX), width);
    // With a limit of 1000 the result must pass the limit, so the caller sees that the text does
    // not fit, yet stay far below the full width, which shows that measuring stopped early.
    EXPECT_GT(canvas.TextWidthUpTo(text, 1000), 1000);
    EXPECT_LT(canvas.TextWidthUpTo(text, 1000), width / 2);
    canvas.TextOut(600, 1200, text);           // from one inch, two inches down
    // The start lies far left of the page, as the text is much wider than the paper; pieces off
    // the page must still count towards the place of the last one.
    canvas.TextOut(4200 - width, 2400, text);  // ending at seven inches, four down
    printer.EndDoc();
  }
  const auto first = WordSpans(pdf, "Korvalen");
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.front().first, 72.0, 2.0);
  const auto end = WordSpans(pdf, "End");
  // The first drawing's "End" falls far to the right of the page, so just the second one's is
  // found. Its right edge is 4200 / 600 = 7 inches, or 504 points.
  ASSERT_EQ(end.size(), 1u);
  EXPECT_NEAR(end[0].second, 504.0, 2.0);
}

}  // namespace
}  // namespace korvalen::printer::test
