/*
 * Draws fixture PDFs through FPDF_RenderPage onto cairo surfaces and checks what arrives. WritePdf
 * makes a PDF in a temporary folder, ReadFile hands its bytes to a MemoryFile, and a page loaded
 * from that is rendered. Output on a PDF surface is examined for text, images and colour; output
 * on a Canvas is read back as pixels. Page, document and file must be released in that order,
 * which the order of the local declarations ensures.
 */
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "support/temp_dir.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine::test {
namespace {

using korvalen::test::Box;
using korvalen::test::FixtureBlock;
using korvalen::test::FixturePage;
using korvalen::test::ImageCount;
using korvalen::test::InkBox;
using korvalen::test::NumberedPages;
using korvalen::test::Raster;
using korvalen::test::RasterisePage;
using korvalen::test::ReadFile;
using korvalen::test::ReadPixels;
using korvalen::test::RunTool;
using korvalen::test::TempDir;
using korvalen::test::WritePdf;

// Every pixel that is not pure white is ink.
constexpr int kPaper = 0xFF;

// Expects 0x00RRGGBB: red is shifted down without a mask, so a non-zero top byte would count as
// strong red.
bool IsRed(std::uint32_t pixel) {
  return (pixel >> 16) > 0xE0 && ((pixel >> 8) & 0xFF) < 0x20 && (pixel & 0xFF) < 0x20;
}

// Renders every page of the document, one printer page each at 600 dpi, onto a cairo PDF surface: the way a
// printer canvas draws.
void RenderToPdf(const std::string& document_bytes, const std::filesystem::path& output, int flags) {
  MemoryFile file(document_bytes);
  Document document = Load(file);
  ASSERT_TRUE(document);
  // A4 in points. The scale below makes one user unit a 600 dpi dot, 0.12 points, so 4960 by 7016
  // dots come to 595.2 by 841.92 points and match the sheet to within a tenth of a point.
  Surface surface(cairo_pdf_surface_create(output.c_str(), 595.28, 841.89));
  Context context(cairo_create(surface.get()));
  cairo_scale(context.get(), 72.0 / 600, 72.0 / 600);
  for (int index = 0; index < FPDF_GetPageCount(document.get()); ++index) {
    Page page = LoadPage(document, index);
    ASSERT_TRUE(page);
    FPDF_RenderPage(context.get(), page.get(), 0, 0, 4960, 7016, 0, flags);
    cairo_show_page(context.get());
  }
  EXPECT_EQ(cairo_status(context.get()), CAIRO_STATUS_SUCCESS);
  // Finishing the surface writes out the rest of the PDF, so the file is complete when the caller
  // opens it; the context lets go of the surface first.
  context.reset();
  cairo_surface_finish(surface.get());
}

TEST(EngineRender, PagesStayVectorWithTheirText) {
  TempDir folder;
  WritePdf(folder / "in.pdf", NumberedPages(3));
  const struct {
    const char* name;
    int flags;
  } cases[] = {{"printing", FPDF_PRINTING},
               {"printing in grey", FPDF_PRINTING | FPDF_GRAYSCALE},
               {"printing with annotations", FPDF_PRINTING | FPDF_ANNOT},
               {"for the screen", FPDF_ANNOT},
               {"for the screen without annotations", 0}};
  for (const auto& c : cases) {
    RenderToPdf(ReadFile(folder / "in.pdf"), folder / "out.pdf", c.flags);
    const std::string text = RunTool({"pdftotext", "-layout", (folder / "out.pdf").string(), "-"});
    const size_t one = text.find("Page 1"), two = text.find("Page 2"), three = text.find("Page 3");
    EXPECT_NE(one, std::string::npos) << c.name;
    // npos is the largest size_t, so the chain also fails when the first or second title is
    // missing; only the third needs a test of its own.
    EXPECT_TRUE(one < two && two < three && three != std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(ImageCount(folder / "out.pdf"), 0) << c.name;
  }
}

// A portrait page with a red marker in its top-left corner, drawn with each quarter turn into a rectangle
// of a white canvas: the drawing fills exactly the rectangle, and the marker lands in the turned corner.
TEST(EngineRender, QuarterTurnsPlaceThePageInItsRectangle) {
  TempDir folder;
  FixturePage sheet{200, 300, "", {}};
  // Blue over the whole sheet makes the full page count as ink, so the ink box measures the drawn
  // rectangle.
  sheet.blocks = {{0, 0, 200, 300, 0, 0, 1}, korvalen::test::CornerMarker(sheet)};
  WritePdf(folder / "in.pdf", {sheet});
  MemoryFile file(ReadFile(folder / "in.pdf"));
  Document document = Load(file);
  Page page = LoadPage(document, 0);
  ASSERT_TRUE(page);
  const struct {
    // Turns count modulo four, so -1 and 7 expect the same corner as 3. Odd turns swap the sides:
    // the 2:3 sheet needs 150 by 100.
    int rotate;
    int width, height;       // the rectangle, at (30, 20)
    int corner_x, corner_y;  // a pixel just inside the corner where the marker belongs
  } cases[] = {{0, 100, 150, 32, 22},  {1, 150, 100, 177, 22},  {2, 100, 150, 127, 167},
               {3, 150, 100, 32, 117}, {-1, 150, 100, 32, 117}, {7, 150, 100, 32, 117}};
  for (const auto& c : cases) {
    Canvas canvas(240, 200);
    FPDF_RenderPage(canvas.context.get(), page.get(), 30, 20, c.width, c.height, c.rotate, FPDF_PRINTING);
    const Raster raster = ReadPixels(canvas.surface.get());
    const Box ink = InkBox(raster, kPaper);
    EXPECT_EQ(ink.left, 30) << "rotate " << c.rotate;
    EXPECT_EQ(ink.top, 20) << "rotate " << c.rotate;
    // Right and bottom are one past the last inked pixel: width 100 from x 30 inks columns 30 to
    // 129 and gives 130.
    EXPECT_EQ(ink.right, 30 + c.width) << "rotate " << c.rotate;
    EXPECT_EQ(ink.bottom, 20 + c.height) << "rotate " << c.rotate;
    EXPECT_TRUE(IsRed(raster.At(c.corner_x, c.corner_y))) << "rotate " << c.rotate;
    // The corner diagonally opposite holds page content, not the marker.
    const int opposite_x = 2 * 30 + c.width - 1 - c.corner_x, opposite_y = 2 * 20 + c.height - 1 - c.corner_y;
    EXPECT_FALSE(IsRed(raster.At(opposite_x, opposite_y))) << "rotate " << c.rotate;
  }
}

TEST(EngineRender, GrayscaleGivesEachColourItsLuminosityAndStaysVector) {
  TempDir folder;
  FixturePage sheet{300, 100, "Grey text", {}};
  sheet.blocks = {{0, 0, 100, 100, 1, 0, 0}, {100, 0, 100, 100, 0, 1, 0}, {200, 0, 100, 100, 0, 0, 1}};
  WritePdf(folder / "in.pdf", {sheet});
  MemoryFile file(ReadFile(folder / "in.pdf"));
  Document document = Load(file);
  Page page = LoadPage(document, 0);
  ASSERT_TRUE(page);
  {
    // The inner scope destroys context and surface before the checks; dropping the last reference
    // finishes the PDF, including the page that no cairo_show_page ended.
    Surface surface(cairo_pdf_surface_create((folder / "grey.pdf").c_str(), 300, 100));
    Context context(cairo_create(surface.get()));
    FPDF_RenderPage(context.get(), page.get(), 0, 0, 300, 100, 0, FPDF_PRINTING | FPDF_GRAYSCALE);
  }
  EXPECT_EQ(ImageCount(folder / "grey.pdf"), 0);
  EXPECT_NE(RunTool({"pdftotext", (folder / "grey.pdf").string(), "-"}).find("Grey text"), std::string::npos);

  // At 72 dpi a pixel is one point, so x 50, 150 and 250 fall in the middle of the red, green and
  // blue blocks.
  const Raster raster = RasterisePage(folder / "grey.pdf", 1, 72);
  for (std::uint32_t pixel : raster.pixels) {
    const int r = pixel >> 16, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    ASSERT_TRUE(std::abs(r - g) <= 1 && std::abs(g - b) <= 1) << std::hex << pixel;
  }
  // Luminosity 0.30 R + 0.59 G + 0.11 B, sampled below the text line.
  const struct {
    int x;
    int grey;
  } samples[] = {{50, 77}, {150, 150}, {250, 28}};
  // Full red gives 0.30 * 255 = 76.5, hence 77; blue gives 28.05, hence 28. One channel is enough,
  // since the loop above found all three nearly equal.
  for (const auto& s : samples) EXPECT_NEAR(static_cast<int>(raster.At(s.x, 90) & 0xFF), s.grey, 3) << s.x;
}

TEST(EngineRender, RequestsThatCannotBeDrawnLeaveTheContextAlone) {
  TempDir folder;
  WritePdf(folder / "in.pdf", NumberedPages(1));
  MemoryFile file(ReadFile(folder / "in.pdf"));
  Document document = Load(file);
  Page page = LoadPage(document, 0);
  ASSERT_TRUE(page);
  const struct { int width, height; } empty_rectangles[] = {{0, 100}, {100, 0}, {-50, 100}, {100, -50}};
  for (const auto& r : empty_rectangles) {
    Canvas canvas(120, 120);
    FPDF_RenderPage(canvas.context.get(), page.get(), 10, 10, r.width, r.height, 0, FPDF_PRINTING);
    EXPECT_TRUE(InkBox(ReadPixels(canvas.surface.get()), kPaper).Empty()) << r.width << "x" << r.height;
    // Cairo errors stick to a context, so a zero scale that reached cairo would still show here.
    EXPECT_EQ(cairo_status(canvas.context.get()), CAIRO_STATUS_SUCCESS);
  }
  FPDF_RenderPage(nullptr, page.get(), 0, 0, 10, 10, 0, FPDF_PRINTING);
  Canvas canvas(120, 120);
  FPDF_RenderPage(canvas.context.get(), nullptr, 0, 0, 10, 10, 0, FPDF_PRINTING);

  // The caller's state comes back as it was.
  cairo_translate(canvas.context.get(), 3, 4);
  // The translation and MULTIPLY differ from cairo's defaults, so a reset to defaults would be
  // noticed as well as a leaked change.
  cairo_set_operator(canvas.context.get(), CAIRO_OPERATOR_MULTIPLY);
  cairo_matrix_t before, after;
  cairo_get_matrix(canvas.context.get(), &before);
  FPDF_RenderPage(canvas.context.get(), page.get(), 0, 0, 100, 100, 1, FPDF_PRINTING | FPDF_GRAYSCALE);
  cairo_get_matrix(canvas.context.get(), &after);
  EXPECT_EQ(std::vector<double>({before.xx, before.yx, before.xy, before.yy, before.x0, before.y0}),
            std::vector<double>({after.xx, after.yx, after.xy, after.yy, after.x0, after.y0}));
  EXPECT_EQ(cairo_get_operator(canvas.context.get()), CAIRO_OPERATOR_MULTIPLY);

  // A context already broken stays as it is and is not drawn on.
  Canvas broken(120, 120);
  // A zero scale cannot be inverted and puts the context into an error state, which cairo keeps
  // until the context is destroyed.
  cairo_scale(broken.context.get(), 0, 0);
  FPDF_RenderPage(broken.context.get(), page.get(), 0, 0, 100, 100, 0, FPDF_PRINTING);
  EXPECT_EQ(cairo_status(broken.context.get()), CAIRO_STATUS_INVALID_MATRIX);
}

}  // namespace
}  // namespace korvalen::engine::test
