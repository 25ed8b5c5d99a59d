/*
 * Loads PDF files into a TPdfDocument through the built engine library and checks what it reports,
 * draws and refuses. Fixture files are written to a temporary folder, altered with qpdf where a
 * test needs rotation or encryption, and handed over as in-memory streams. The tests share one
 * engine, but each makes its own document, which can be loaded, closed and loaded again. Pages
 * come from the open document and are loaded by the engine only when drawn; the drawing test
 * follows one through a cairo PDF surface and reads the result back with command-line tools.
 */
#include "render/pdf/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "fixtures/pdf/pdf_fixtures.h"
#include "printer/cairo/cairo_handles.h"
#include "render/pdf/pdf_exception.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {
namespace {

using korvalen::test::BinDir;
using korvalen::test::FixturePage;
using korvalen::test::ImageCount;
using korvalen::test::NumberedPages;
using korvalen::test::Qpdf;
using korvalen::test::ReadFile;
using korvalen::test::RunTool;
using korvalen::test::TempDir;
using korvalen::test::WritePdf;

// Every test shares the built engine, as the program does.
PdfEngine& BuiltEngine() {
  // A function-local static is built on first use and destroyed at program exit, so it outlives
  // the documents that the tests create on it.
  static PdfEngine engine(BinDir());
  return engine;
}

class PdfDocumentTest : public ::testing::Test {
 protected:
  // Each call overwrites doc.pdf, but the bytes returned earlier are a separate string, so a test
  // may call this twice and use both results.
  std::string Pdf(const std::vector<FixturePage>& pages) {
    WritePdf(folder_ / "doc.pdf", pages);
    return ReadFile(folder_ / "doc.pdf");
  }

  TempDir folder_;
};

// A stream whose size cannot be told.
class BrokenBuffer : public std::streambuf {
 protected:
  // Asking a stream for its position and moving it relative to its end both go through seekoff,
  // and -1 is the standard library's answer for failure.
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return pos_type(-1);
  }
};

TEST_F(PdfDocumentTest, OpensFromAStreamAndMeasuresItsPages) {
  std::vector<FixturePage> pages = NumberedPages(2);
  pages.push_back({841.89, 595.28, "landscape", {}});
  WritePdf(folder_ / "plain.pdf", pages);
  // Only page 2 gets a rotation entry. Page 3 is landscape by its own size, so the two can be told
  // apart by rotation alone.
  Qpdf(folder_ / "plain.pdf", {"--rotate=+90:2"}, folder_ / "doc.pdf");
  // Job files carry their options behind the PDF data, so the document has to open with such text
  // after its end.
  std::istringstream stream(ReadFile(folder_ / "doc.pdf") + "0|0|A|0|0|N|0|D|0|0|0|23");
  TPdfDocument document(BuiltEngine());
  document.LoadFromStream(&stream, "");
  ASSERT_TRUE(document.Active());
  ASSERT_EQ(document.PageCount(), 3);
  // Width and height already take the rotation into account: page 2 is stored as 595.28 x 841.89
  // but reports the sides exchanged together with one quarter turn.
  const struct {
    double width, height;
    int rotation;
  } expected[] = {{595.28, 841.89, 0}, {841.89, 595.28, 1}, {841.89, 595.28, 0}};
  for (int i = 0; i < 3; ++i) {
    TPdfPage& page = document.Pages(i);
    EXPECT_NEAR(page.Width(), expected[i].width, 0.01) << i;
    EXPECT_NEAR(page.Height(), expected[i].height, 0.01) << i;
    EXPECT_EQ(page.Rotation(), expected[i].rotation) << i;
    EXPECT_TRUE(page.HasTransparency()) << "cairo gives every page a transparency group";
  }
}

TEST_F(PdfDocumentTest, EngineFailuresBecomeTheirMessages) {
  WritePdf(folder_ / "plain.pdf", NumberedPages(1));
  // The arguments after --encrypt are the user password, the owner password and the key length in
  // bits.
  Qpdf(folder_ / "plain.pdf", {"--encrypt", "secret", "owner", "256"}, folder_ / "locked.pdf");
  const std::string locked = ReadFile(folder_ / "locked.pdf");
  const struct {
    const char* name;
    std::string bytes, password, message;
  } cases[] = {
      {"no password", locked, "", "Password required or invalid password"},
      {"a wrong password", locked, "Secret", "Password required or invalid password"},
      {"text", "no PDF at all", "", "File is not a PDF document or is corrupted"},
      {"an empty stream", "", "", "File is not a PDF document or is corrupted"},
  };
  // One document goes through all the failures, so each case also shows that the failure before it
  // left the object usable.
  TPdfDocument document(BuiltEngine());
  for (const auto& c : cases) {
    std::istringstream stream(c.bytes);
    try {
      document.LoadFromStream(&stream, c.password);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const EPdfException& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name;
    }
    // A failed load must leave the document closed, with no pages, and not half open.
    EXPECT_FALSE(document.Active()) << c.name;
    EXPECT_EQ(document.PageCount(), 0) << c.name;
  }
  BrokenBuffer broken;
  std::istream unsizable(&broken);
  // The inner handler checks the text and throws the error on, so that EXPECT_THROW still sees its
  // type. A stream that cannot be measured is reported like a file that cannot be opened.
  EXPECT_THROW(
      {
        try {
          document.LoadFromStream(&unsizable, "");
        } catch (const EPdfException& error) {
          EXPECT_STREQ(error.what(), "File not found or can't be opened");
          throw;
        }
      },
      EPdfException);
  std::istringstream right(locked);
  // The same object opens the file after five failed loads, this time with the user password.
  document.LoadFromStream(&right, "secret");
  EXPECT_EQ(document.PageCount(), 1);
}

TEST(PdfErrorMessages, EachEngineCodeHasItsText) {
  // The last two codes have no text of their own and fall back to that of the unknown error.
  const std::pair<unsigned long, const char*> table[] = {
      {FPDF_ERR_SUCCESS, "No error"},
      {FPDF_ERR_UNKNOWN, "Unknown error"},
      {FPDF_ERR_FILE, "File not found or can't be opened"},
      {FPDF_ERR_FORMAT, "File is not a PDF document or is corrupted"},
      {FPDF_ERR_PASSWORD, "Password required or invalid password"},
      {FPDF_ERR_SECURITY, "Security schema is not support"},
      {FPDF_ERR_PAGE, "Page does not exist or data error"},
      {7, "Unknown error"},
      {~0UL, "Unknown error"},
  };
  for (const auto& [code, message] : table) EXPECT_EQ(PdfErrorMessage(code), message) << code;
}

TEST_F(PdfDocumentTest, WithoutAStreamTheDocumentStaysClosed) {
  std::istringstream stream(Pdf(NumberedPages(2)));
  TPdfDocument document(BuiltEngine());
  document.LoadFromStream(&stream, "");
  ASSERT_EQ(document.PageCount(), 2);
  // A null stream is not ignored: it closes the document that was open.
  document.LoadFromStream(nullptr, "");
  EXPECT_FALSE(document.Active());
  EXPECT_EQ(document.PageCount(), 0);
}

TEST_F(PdfDocumentTest, PageOutsideTheDocumentIsAnIndexError) {
  std::istringstream stream(Pdf(NumberedPages(3)));
  TPdfDocument document(BuiltEngine());
  document.LoadFromStream(&stream, "");
  // Indexes start at 0, so with three pages -1 and 3 lie just outside either end.
  for (int index : {-1, 3, 99}) {
    try {
      document.Pages(index);
      ADD_FAILURE() << index;
    } catch (const std::out_of_range& error) {
      EXPECT_EQ(std::string(error.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

// The printing road draws a page, closes it, and may list the same page again later.
TEST_F(PdfDocumentTest, PageListedTwiceIsLoadedOnceClosedAndReopened) {
  std::istringstream stream(Pdf(NumberedPages(3)));
  TPdfDocument document(BuiltEngine());
  document.LoadFromStream(&stream, "");
  const printer::CairoSurfacePtr surface(
      cairo_pdf_surface_create((folder_ / "out.pdf").c_str(), 595.28, 841.89));
  printer::CairoPtr context(cairo_create(surface.get()));
  // The surface is measured in points. This scale lets the page be drawn in 600 dpi pixels, so
  // 4960 x 7016 covers 595.2 x 841.92 pt, almost the whole sheet.
  cairo_scale(context.get(), 72.0 / 600, 72.0 / 600);
  const PdfRenderOptions options{PdfRenderOption::kPrinting, PdfRenderOption::kGrayscale};
  TPdfPage* first = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    TPdfPage& page = document.Pages(1);
    if (first == nullptr) first = &page;
    EXPECT_EQ(&page, first) << "the cache holds one object per page";
    // This holds on both passes: before the first drawing, and again after the Close that ended
    // the previous pass.
    EXPECT_FALSE(page.IsOpen()) << "a page is loaded only when it is drawn, and stays closed until then";
    // Ends the sheet of the previous pass so that the second drawing lands on a new one. The last
    // sheet needs no such call, as finishing the surface writes it out.
    if (pass > 0) cairo_show_page(context.get());
    page.Draw(context.get(), 0, 0, 4960, 7016, 0, options);
    EXPECT_TRUE(page.IsOpen());
    page.Close();
    EXPECT_FALSE(page.IsOpen());
    // The size can still be read after the page has been closed.
    EXPECT_NEAR(page.Width(), 595.28, 0.01);
  }
  // The drawing context goes first, then the surface is finished. Finishing completes the file, so
  // the tools below must not read it any earlier.
  context.reset();
  cairo_surface_finish(surface.get());
  // Index 1 is the second page, and pdftotext ends each page with a form feed, so the text must
  // appear exactly twice.
  EXPECT_EQ(RunTool({"pdftotext", (folder_ / "out.pdf").string(), "-"}), "Page 2\n\n\fPage 2\n\n\f");
  // No image in the output means that the page was drawn as text and shapes and not as a picture
  // of itself.
  EXPECT_EQ(ImageCount(folder_ / "out.pdf"), 0);
}

TEST_F(PdfDocumentTest, LoadingAgainReplacesTheDocumentAndItsPages) {
  std::istringstream three(Pdf(NumberedPages(3)));
  TPdfDocument document(BuiltEngine());
  document.LoadFromStream(&three, "");
  // Fetching page 2 here puts it in the cache of the first document. If that entry survived the
  // next load, the width below would be 595.28 and not 300.
  EXPECT_NEAR(document.Pages(2).Width(), 595.28, 0.01);

  std::istringstream five(Pdf(NumberedPages(5, 300, 200)));
  document.LoadFromStream(&five, "");
  ASSERT_EQ(document.PageCount(), 5);
  EXPECT_EQ(document.Pages(2).Width(), 300);
  EXPECT_EQ(document.Pages(4).Height(), 200);

  document.Close();
  // Closing a document that is already closed has no effect and raises nothing.
  document.Close();
  EXPECT_FALSE(document.Active());
  EXPECT_EQ(document.PageCount(), 0);
  EXPECT_THROW(document.Pages(0), std::out_of_range);
}

}  // namespace
}  // namespace korvalen::render
