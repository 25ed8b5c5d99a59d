/*
 * Takes pages from one document into another through the FPDF_ functions and checks the saved
 * result from outside: by pixels, by structure as QPDF reads it, and by the output of command-line
 * tools. Most tests run through ImportEveryPage, which turns each source page into a form, inserts
 * it on a sheet, generates the sheet's content and saves the document into a string. That order
 * matters, as a sheet's objects must be inserted before its content is generated, and content
 * generated before saving. The closing tests call the functions one by one for refusals,
 * rectangles and page order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "support/temp_dir.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine::test {
namespace {

using korvalen::test::FixturePage;
using korvalen::test::NumberedPages;
using korvalen::test::Raster;
using korvalen::test::RasterisePage;
using korvalen::test::ReadFile;
using korvalen::test::RunTool;
using korvalen::test::TempDir;
using korvalen::test::WriteFile;
using korvalen::test::WritePdf;

using XObject = UniqueHandle<std::remove_pointer_t<FPDF_XOBJECT>, FPDF_CloseXObject>;

// Collects what FPDF_SaveAsCopy writes; refuses every block when told to.
struct StringWriter : FPDF_FILEWRITE {
  // The base part is a plain C structure, so its version and callback have to be filled in by hand
  // before it is passed on.
  explicit StringWriter(bool refusing = false) : refuse(refusing) {
    version = 1;
    WriteBlock = &StringWriter::Block;
  }
  // The callback gets no pointer but the structure itself. The cast back is valid because each
  // FPDF_FILEWRITE handed out with this callback is the base of a StringWriter. Returning 0 tells
  // the saver that the block was not taken; 1 lets it go on. Blocks are appended in the order they
  // arrive.
  static int Block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    auto* writer = static_cast<StringWriter*>(self);
    if (writer->refuse) return 0;
    writer->bytes.append(static_cast<const char*>(data), size);
    return 1;
  }
  bool refuse;
  std::string bytes;
};

// Blank sheets of the given sizes in points, as cairo writes a job's drawing.
std::string Sheets(const TempDir& folder, const std::vector<std::pair<double, double>>& sizes) {
  // An empty text leaves a page without drawing. Each call replaces sheets.pdf in the folder, so
  // callers work with the returned bytes.
  std::vector<FixturePage> pages;
  for (const auto& [width, height] : sizes) pages.push_back({width, height, "", {}});
  WritePdf(folder / "sheets.pdf", pages);
  return ReadFile(folder / "sheets.pdf");
}

// Every page of `source` on a sheet of its displayed size, as it is (identity matrix); the saved document.
// The sheets are blank pages that cairo wrote, or pages of a new document.
enum class SheetsFrom { kCairo, kNewDocument };
std::string ImportEveryPage(const TempDir& folder, const Document& source,
                            SheetsFrom sheets_from = SheetsFrom::kCairo) {
  // The sizes are gathered in a pass of their own because the cairo sheets must all exist before
  // the first form is placed. They are displayed sizes, so a page of 200 x 100 with a quarter turn
  // gets a sheet of 100 x 200.
  std::vector<std::pair<double, double>> sizes;
  for (int i = 0; i < FPDF_GetPageCount(source.get()); ++i) {
    Page page = LoadPage(source, i);
    sizes.emplace_back(FPDF_GetPageWidth(page.get()), FPDF_GetPageHeight(page.get()));
  }
  // Made for both kinds of sheets, though a new document does not use it. It is declared here and
  // not inside the choice below so that it outlives the document loaded from it.
  MemoryFile sheets_file(Sheets(folder, sizes));
  Document sheets =
      sheets_from == SheetsFrom::kCairo ? Load(sheets_file) : Document(FPDF_CreateNewDocument());
  EXPECT_TRUE(sheets);
  for (int i = 0; i < FPDF_GetPageCount(source.get()); ++i) {
    // The form is made for the document that receives it, which is why the sheets come first in
    // the call. The checks here are EXPECT and not ASSERT, since a function that returns a value
    // cannot use ASSERT.
    XObject form(FPDF_NewXObjectFromPage(sheets.get(), source.get(), i));
    EXPECT_TRUE(form) << FPDF_GetLastError();
    // A cairo sheet is already there and is loaded by index. In a new document the page is added
    // at index i, which is its end at that moment, so the order of the source is kept.
    Page sheet = sheets_from == SheetsFrom::kCairo
                     ? LoadPage(sheets, i)
                     : Page(FPDFPage_New(sheets.get(), i, sizes[i].first, sizes[i].second));
    // The sheet takes over the inserted object, so it is not destroyed here. The form and the
    // sheet are closed at the end of each round, before saving, so the document must hold all that
    // the copy needs.
    FPDFPage_InsertObject(sheet.get(), FPDF_NewFormObjectFromXObject(form.get()));
    EXPECT_TRUE(FPDFPage_GenerateContent(sheet.get()));
  }
  StringWriter writer;
  EXPECT_TRUE(FPDF_SaveAsCopy(sheets.get(), &writer, FPDF_NO_INCREMENTAL));
  return writer.bytes;
}

// Counts pixels that differ at all, however little. Rasters of different sizes give -1, which a
// test for 0 catches but a test for an upper limit does not.
int DifferentPixels(const Raster& a, const Raster& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int different = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) different += a.pixels[i] != b.pixels[i] ? 1 : 0;
  return different;
}

// A page drawn for a 300 x 200 media box cropped to (50, 20)-(250, 180): a black bar outside the crop box,
// blue inside, a red marker in the crop box's top-left corner and a green one in its bottom-right. The boxes
// are those given.
std::string CroppedPage(const std::string& page_entries, bool split_content,
                        const std::string& boxes = "/MediaBox [0 0 300 200] /CropBox [50 20 250 180]") {
  // The blue rectangle fills the crop box exactly, so black in a raster means the cropping was
  // lost. The markers sit in opposite corners, from (50, 140) to (90, 180) and from (210, 20) to
  // (250, 60); a half turn swaps them and a quarter turn moves them to the other two corners, so a
  // wrong turn shows.
  const std::string outside = "0 0 0 rg 0 0 50 200 re f\n0 0 1 rg 50 20 200 160 re f\n";
  const std::string markers = "1 0 0 rg 50 140 40 40 re f\n0 1 0 rg 210 20 40 40 re f\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R " + boxes + " /Contents " +
          std::string(split_content ? "[4 0 R 5 0 R]" : "4 0 R") + " " + page_entries + " >>"};
  // PDF reads an array of content streams as one stream in their order. The markers come second
  // and must be painted over the blue, so losing or swapping a part changes the picture.
  if (split_content) {
    objects.push_back(StreamObject("", outside));
    objects.push_back(StreamObject("", markers));
  } else {
    objects.push_back(StreamObject("", outside + markers));
  }
  return PdfOfObjects(objects);
}

TEST(EngineImport, ImportedPagesLookAsTheSourceShowsThem) {
  // No expected turn is given: whatever the renderer makes of an odd /Rotate value in the source,
  // the placed page must look the same.
  const struct {
    const char* name;
    std::string page_entries;
    bool split_content;
  } cases[] = {{"upright", "", false},
               {"a quarter turn", "/Rotate 90", false},
               {"a half turn", "/Rotate 180", false},
               {"three quarters", "/Rotate 270", false},
               {"a real number", "/Rotate 90.0", false},
               {"a half quarter", "/Rotate 135", false},
               {"a fraction", "/Rotate 270.5", false},
               {"a negative turn", "/Rotate -90", false},
               {"two content streams", "/Rotate 90", true}};
  for (const auto& c : cases) {
    TempDir folder;
    const std::string source_bytes = CroppedPage(c.page_entries, c.split_content);
    WriteFile(folder / "source.pdf", source_bytes);
    MemoryFile source_file(source_bytes);
    Document source = Load(source_file);
    ASSERT_TRUE(source) << c.name;
    // Both kinds of sheets are tried with the same source document, so importing from it once must
    // not spoil it for the second time.
    for (const SheetsFrom sheets_from : {SheetsFrom::kCairo, SheetsFrom::kNewDocument}) {
      WriteFile(folder / "placed.pdf", ImportEveryPage(folder, source, sheets_from));
      // Pixel edges fall on whole points at 36 dpi, so both rasters must agree exactly.
      const Raster expected = RasterisePage(folder / "source.pdf", 1, 36, false, true);
      const Raster placed = RasterisePage(folder / "placed.pdf", 1, 36, false);
      // On a size mismatch the count is -1, which is why the message gives both sizes.
      EXPECT_EQ(DifferentPixels(expected, placed), 0)
          << c.name << (sheets_from == SheetsFrom::kCairo ? "" : " on a new document") << ": "
          << expected.width << "x" << expected.height << " against " << placed.width << "x" << placed.height;
    }
  }
}

// Returns each page's content without undoing its compression. QPDF does not copy the memory it is
// given, so the bytes must stay alive while it reads. The page needs a single content stream, as
// an array has no stream data.
std::vector<std::string> RawContents(const std::string& pdf_bytes) {
  QPDF pdf;
  pdf.processMemoryFile("pdf", pdf_bytes.data(), pdf_bytes.size());
  std::vector<std::string> contents;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    std::shared_ptr<Buffer> raw = page.getObjectHandle().getKey("/Contents").getRawStreamData();
    contents.emplace_back(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
  }
  return contents;
}

// pdffonts' lines without the object numbers, which differ between documents.
std::string Fonts(const std::filesystem::path& pdf) {
  std::istringstream lines(RunTool({"pdffonts", pdf.string()}));
  std::string fonts;
  for (std::string line; std::getline(lines, line);) {
    // Cuts the digits and blanks at the end of a line: one ending in "yes yes yes 12 0" ends in
    // "yes" afterwards. For a line of nothing else the search gives npos, and adding 1 wraps to 0,
    // which leaves an empty line.
    const size_t end = line.find_last_not_of(" 0123456789");
    fonts += line.substr(0, end + 1) + "\n";
  }
  return fonts;
}

TEST(EngineImport, ContentFontsAndEncryptedStreamsAreCopiedAsStored) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(3));
  // Both files hold the same pages, one of them encrypted, so the plain one can serve as the
  // expected result for both.
  korvalen::test::Qpdf(folder / "plain.pdf", {"--encrypt", "user", "owner", "256"}, folder / "locked.pdf");
  for (const char* name : {"plain.pdf", "locked.pdf"}) {
    MemoryFile source_file(ReadFile(folder / name));
    // The plain file gets the password too, though it needs none.
    Document source = Load(source_file, "user");
    ASSERT_TRUE(source) << name;
    const std::string placed = ImportEveryPage(folder, source);
    WriteFile(folder / "placed.pdf", placed);
    // The compressed page content of the unlocked document, byte for byte.
    for (const std::string& content : RawContents(ReadFile(folder / "plain.pdf")))
      EXPECT_NE(placed.find(content), std::string::npos) << name;
    // The list of fonts must match line by line, so a font that was lost, renamed or embedded in
    // another way shows. Extracted text then shows that the fonts still map to characters.
    EXPECT_EQ(Fonts(folder / "placed.pdf"), Fonts(folder / "plain.pdf")) << name;
    EXPECT_EQ(RunTool({"pdftotext", (folder / "placed.pdf").string(), "-"}),
              RunTool({"pdftotext", (folder / "plain.pdf").string(), "-"}))
        << name;
  }
}

TEST(EngineImport, SheetsThatDrawAlikeShareOneContentStream) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(3));
  MemoryFile source_file(ReadFile(folder / "plain.pdf"));
  Document source = Load(source_file);
  ASSERT_TRUE(source);
  // The three pages are of one size and placed alike, so the sheets can draw with the same
  // instructions although each shows another page.
  const std::string placed = ImportEveryPage(folder, source);
  QPDF pdf;
  pdf.processMemoryFile("placed", placed.data(), placed.size());
  // A set of object numbers: three pages that point at one stream leave a single entry.
  std::set<QPDFObjGen> contents;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
    contents.insert(page.getObjectHandle().getKey("/Contents").getObjGen());
  EXPECT_EQ(contents.size(), 1U);
}

// Pages whose stored structure the second reader repairs otherwise than the renderer reads it (qpdf drops a
// page dictionary that nests too deep, and recovers a stream whose /Length refers to itself) go in as the
// renderer shows them, never blank.
TEST(EngineImport, PagesTheReadersSeeDifferentlyGoInAsTheRendererShowsThem) {
  // In points, the blue rectangle covers 300 x 500 and the red one 200 x 100 of a 600 x 800 page,
  // about 35 percent of it. The blue one lies over the middle and the corners stay white, which
  // the checks below rely on.
  const std::string drawing = "0 0 1 rg 100 100 300 500 re f 1 0 0 rg 150 650 200 100 re f";
  // The dictionary is left open so that each case can add its entries and close it.
  const std::string page_start = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R";
  // The first case nests 100,000 arrays inside the page dictionary. In the second the content is
  // object 4 and gives object 4 as its own length, so the length cannot be looked up without
  // already having the stream.
  const struct {
    const char* name;
    std::string page, content;
  } cases[] = {
      {"a page dictionary nested too deep",
       page_start + " /Deep " + std::string(100'000, '[') + std::string(100'000, ']') + " >>",
       StreamObject("", drawing)},
      {"a stream length that refers to itself", page_start + " >>",
       "<< /Length 4 0 R >>\nstream\n" + drawing + "\nendstream"},
  };
  for (const auto& c : cases) {
    TempDir folder;
    const std::string source_bytes =
        PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      c.page, c.content});
    WriteFile(folder / "source.pdf", source_bytes);
    MemoryFile source_file(source_bytes);
    Document source = Load(source_file);
    ASSERT_TRUE(source) << c.name;
    WriteFile(folder / "placed.pdf", ImportEveryPage(folder, source));
    const Raster expected = RasterisePage(folder / "source.pdf", 1, 18, false, true);
    const Raster placed = RasterisePage(folder / "placed.pdf", 1, 18, false);
    // Redrawn by the renderer, the shapes' edges may fall a pixel apart; a blank page differs by a third.
    const int different = DifferentPixels(expected, placed);
    // Needed beside the upper limit, because -1 for rasters of different sizes would pass that
    // one.
    EXPECT_GE(different, 0) << c.name << ": another size";
    // At 18 dpi the page is 150 x 200 pixels, 30000 in all, so fewer than 600 may differ.
    EXPECT_LT(different, expected.width * expected.height / 50) << c.name;
    EXPECT_NE(placed.At(placed.width / 2, placed.height / 2), placed.At(2, 2)) << c.name << ": blank";
  }
}

// Pages that share one content stream (a letterhead printed on every page) take it into the copy once.
TEST(EngineImport, AContentStreamThatPagesShareIsWrittenOnce) {
  // Grows the content to at least 200,000 bytes, so that it outweighs everything else in the saved
  // file and the file's size tells how many copies are in it.
  std::string drawing;
  for (int i = 0; drawing.size() < 200'000; ++i)
    drawing += "0 0 1 rg " + std::to_string(i % 500) + " " + std::to_string(i % 700) + " 1 1 re f\n";
  constexpr int kPages = 20;
  std::string kids;
  // The page tree is object 2 but lists pages that are not numbered yet, so its place is held by
  // an empty string until the loop has collected them. The shared stream is object 3, and page i
  // becomes object 4 + i.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", StreamObject("", drawing)};
  for (int i = 0; i < kPages; ++i) {
    kids += std::to_string(4 + i) + " 0 R ";
    // Every second page is turned, so the one stream has to serve both upright and turned pages.
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 3 0 R" +
                      std::string(i % 2 == 1 ? " /Rotate 90" : "") + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  TempDir folder;
  const std::string source_bytes = PdfOfObjects(objects);
  WriteFile(folder / "source.pdf", source_bytes);
  MemoryFile source_file(source_bytes);
  Document source = Load(source_file);
  ASSERT_TRUE(source);
  const std::string placed = ImportEveryPage(folder, source);
  // Two copies of the stream as stored would already reach this limit, and one for each page would
  // be ten times over it.
  EXPECT_LT(placed.size(), 2 * drawing.size());
  WriteFile(folder / "placed.pdf", placed);
  // An upright page, a turned one and the last, which is turned as well: its i is 19.
  for (const int page : {1, 2, kPages}) {
    const Raster expected = RasterisePage(folder / "source.pdf", page, 9, false, true);
    EXPECT_EQ(DifferentPixels(expected, RasterisePage(folder / "placed.pdf", page, 9, false)), 0)
        << "page " << page;
  }
}

// A copy is packed into object streams when the document it took pages from was.
TEST(EngineImport, ObjectStreamsOnlyWhenTheSourceHadThem) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(2));
  korvalen::test::Qpdf(folder / "plain.pdf", {"--object-streams=generate"}, folder / "packed.pdf");
  // The expected answer is paired with the file it belongs to. Checking both directions matters,
  // since a copy that was packed regardless of its source would pass the second alone.
  for (const auto& [name, packed] : {std::pair{"plain.pdf", false}, std::pair{"packed.pdf", true}}) {
    MemoryFile source_file(ReadFile(folder / name));
    Document source = Load(source_file);
    ASSERT_TRUE(source) << name;
    // The sheets are pages of a new document, not of a file cairo wrote, so what decides about
    // object streams is the source.
    const std::string placed = ImportEveryPage(folder, source, SheetsFrom::kNewDocument);
    QPDF pdf;
    pdf.processMemoryFile("placed", placed.data(), placed.size());
    bool in_object_streams = false;
    // In QPDF's cross-reference table an entry of type 2 is an object stored inside an object
    // stream; one such entry is enough.
    for (const auto& [object, entry] : pdf.getXRefTable()) in_object_streams |= entry.getType() == 2;
    EXPECT_EQ(in_object_streams, packed) << name;
  }
}

TEST(EngineImport, FlatteningForPrintBringsOnlyPrintingAnnotationsIn) {
  TempDir folder;
  const std::string appearance = "1 0 0 rg 0 0 60 60 re f";
  const std::string hidden_appearance = "0 1 0 rg 0 0 60 60 re f";
  // Two annotations of the same size stand side by side, red on the left and green on the right.
  // In PDF's annotation flags 4 means print and 2 means hidden, so /F 4 is printed, while /F 6 has
  // both and stays out. The blue strip along the top is the page's own content and must be there
  // in either round.
  const std::string source_bytes = PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
       StreamObject("", "0 0 1 rg 0 90 200 10 re f"),
       "<< /Type /Annot /Subtype /Square /Rect [20 20 80 80] /F 4 /AP << /N 7 0 R >> >>",
       "<< /Type /Annot /Subtype /Square /Rect [120 20 180 80] /F 6 /AP << /N 8 0 R >> >>",
       StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", appearance),
       StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", hidden_appearance)});
  // Without flattening, neither annotation comes along, because annotations are not part of a
  // page's content. The source is loaded afresh each time, since flattening changes the document.
  for (const bool flatten : {false, true}) {
    MemoryFile source_file(source_bytes);
    Document source = Load(source_file);
    ASSERT_TRUE(source);
    if (flatten) {
      // The page handle is closed before the import loads the page again, so the flattened content
      // must have been kept in the document.
      Page page = LoadPage(source, 0);
      EXPECT_EQ(FPDFPage_Flatten(page.get(), FLAT_PRINT), FLATTEN_SUCCESS);
    }
    WriteFile(folder / "placed.pdf", ImportEveryPage(folder, source));
    // The first two pixels are the middles of the annotations: (25, 25) is 50 points from the left
    // and from the top, inside the red square from 20 to 80, and (75, 25) is 150 points across,
    // inside the hidden one. (50, 2) is 4 points below the top edge, within the blue strip.
    const Raster raster = RasterisePage(folder / "placed.pdf", 1, 36, false);
    // 36 dpi: a point is half a pixel.
    EXPECT_EQ(raster.At(25, 25), flatten ? 0xFF0000u : 0xFFFFFFu) << "flatten " << flatten;
    EXPECT_EQ(raster.At(75, 25), 0xFFFFFFu) << "flatten " << flatten;
    EXPECT_EQ(raster.At(50, 2), 0x0000FFu) << "flatten " << flatten;
  }

  TempDir plain_folder;
  WritePdf(plain_folder / "plain.pdf", NumberedPages(1));
  MemoryFile plain_file(ReadFile(plain_folder / "plain.pdf"));
  Document plain = Load(plain_file);
  Page plain_page = LoadPage(plain, 0);
  // A page without annotations has its own answer, different from both success and failure.
  EXPECT_EQ(FPDFPage_Flatten(plain_page.get(), FLAT_PRINT), FLATTEN_NOTHINGTODO);
}

TEST(EngineImport, FailuresAreReportedThroughTheLastError) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(1));
  MemoryFile source_file(ReadFile(folder / "plain.pdf"));
  Document source = Load(source_file);
  MemoryFile sheets_file(Sheets(folder, {{595.28, 841.89}}));
  Document sheets = Load(sheets_file);
  ASSERT_TRUE(source && sheets);

  // The source has one page, so index 1 is past its end.
  EXPECT_FALSE(XObject(FPDF_NewXObjectFromPage(sheets.get(), source.get(), 1)));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_PAGE));
  EXPECT_FALSE(XObject(FPDF_NewXObjectFromPage(sheets.get(), nullptr, 0)));

  XObject form(FPDF_NewXObjectFromPage(sheets.get(), source.get(), 0));
  ASSERT_TRUE(form);
  Page sheet = LoadPage(sheets, 0);
  FPDFPage_InsertObject(sheet.get(), FPDF_NewFormObjectFromXObject(form.get()));
  ASSERT_TRUE(FPDFPage_GenerateContent(sheet.get()));
  // Everything up to the save succeeds, so the file error can come from nothing but the writer
  // turning its blocks down.
  StringWriter refusing(true);
  EXPECT_FALSE(FPDF_SaveAsCopy(sheets.get(), &refusing, FPDF_NO_INCREMENTAL));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));
  // An object never inserted is the caller's to destroy; blend modes are PDF's own.
  FPDF_PAGEOBJECT loose = FPDF_NewFormObjectFromXObject(form.get());
  EXPECT_TRUE(FPDFPageObj_SetBlendMode(loose, "Luminosity"));
  // The string begins with a valid mode but carries more PDF syntax. Written out as it stands, it
  // would add a second /BM entry to the graphics state, so the whole name has to match a known
  // mode.
  EXPECT_FALSE(FPDFPageObj_SetBlendMode(loose, "Luminosity /BM /Normal"));
  EXPECT_FALSE(FPDFPageObj_SetBlendMode(loose, nullptr));
  FPDFPageObj_Destroy(loose);
}

TEST(EngineImport, RectanglesAreFilledWhereTheyArePut) {
  Document created(FPDF_CreateNewDocument());
  Page page(FPDFPage_New(created.get(), 0, 100, 100));
  ASSERT_TRUE(page);
  // Left, bottom, width and height: the rectangle covers x 10-60 and y 20-50, counted from the
  // bottom of the page.
  FPDF_PAGEOBJECT rectangle = FPDFPageObj_CreateNewRect(10, 20, 50, 30);
  ASSERT_NE(rectangle, nullptr);
  // The refused settings come before the accepted ones, so a refusal must also leave the rectangle
  // able to take a valid colour and mode. Channels end at 255, and 7 is no fill mode.
  EXPECT_FALSE(FPDFPageObj_SetFillColor(rectangle, 255, 0, 0, 128)) << "only opaque colours";
  EXPECT_FALSE(FPDFPageObj_SetFillColor(rectangle, 256, 0, 0, 255));
  EXPECT_FALSE(FPDFPath_SetDrawMode(rectangle, FPDF_FILLMODE_WINDING, 1)) << "no strokes";
  EXPECT_FALSE(FPDFPath_SetDrawMode(rectangle, 7, 0));
  ASSERT_TRUE(FPDFPageObj_SetFillColor(rectangle, 255, 0, 0, 255));
  ASSERT_TRUE(FPDFPath_SetDrawMode(rectangle, FPDF_FILLMODE_WINDING, 0));
  // A matrix that moves by 5 to the right and nothing else.
  FPDFPageObj_Transform(rectangle, 1, 0, 0, 1, 5, 0);
  FPDFPage_InsertObject(page.get(), rectangle);
  // One that is never filled draws nothing.
  FPDF_PAGEOBJECT hollow = FPDFPageObj_CreateNewRect(0, 0, 100, 100);
  // It covers the whole page and is inserted last, so if it were painted, the white pixels checked
  // below would be lost.
  ASSERT_TRUE(FPDFPath_SetDrawMode(hollow, FPDF_FILLMODE_NONE, 0));
  FPDFPage_InsertObject(page.get(), hollow);
  ASSERT_TRUE(FPDFPage_GenerateContent(page.get()));
  StringWriter writer;
  ASSERT_TRUE(FPDF_SaveAsCopy(created.get(), &writer, FPDF_NO_INCREMENTAL));
  TempDir folder;
  WriteFile(folder / "rectangle.pdf", writer.bytes);
  // At 72 dpi a pixel is a point; rows count from the top: the rectangle spans x 15-65, y 50-80.
  const Raster raster = RasterisePage(folder / "rectangle.pdf", 1, 72, false);
  // The first point lies inside the rectangle. (12, 65) is 3 points left of it but inside its
  // place before the move, so red there would mean the transform was lost. (40, 45) is above its
  // top edge, which would be red if the height were counted the wrong way.
  EXPECT_EQ(raster.At(40, 65), 0xFF0000U);
  EXPECT_EQ(raster.At(12, 65), 0xFFFFFFU);
  EXPECT_EQ(raster.At(40, 45), 0xFFFFFFU);
  // A form cannot be filled.
  MemoryFile source_file(CroppedPage("", false));
  Document source = Load(source_file);
  XObject form(FPDF_NewXObjectFromPage(created.get(), source.get(), 0));
  FPDF_PAGEOBJECT placed = FPDF_NewFormObjectFromXObject(form.get());
  // The mode itself is valid, as the rectangle above took it, so the refusal is due to the kind of
  // object. The form object is never inserted and so has to be destroyed here.
  EXPECT_FALSE(FPDFPath_SetDrawMode(placed, FPDF_FILLMODE_WINDING, 0));
  FPDFPageObj_Destroy(placed);
}

TEST(EngineImport, NewDocumentsTakePagesWhereAsked) {
  Document created(FPDF_CreateNewDocument());
  ASSERT_TRUE(created);
  EXPECT_EQ(FPDF_GetPageCount(created.get()), 0);
  // NaN needs its own case: a test such as width <= 0 is false for it, so it would slip through.
  // The refused calls must add no page either, or the count of 3 below would be off.
  for (const double bad : {0.0, -10.0, std::nan("")}) {
    EXPECT_FALSE(Page(FPDFPage_New(created.get(), 0, bad, 100))) << bad;
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_PAGE)) << bad;
  }
  // Last, first, then far past the end (last again).
  const struct {
    int index;
    double width;
  } added[] = {{0, 200}, {0, 100}, {99, 300}};
  // The 200 wide page comes in first, the 100 wide one is put before it at index 0, and index 99
  // is past the end and so appends the 300 wide one. That gives 100, 200, 300. Each page handle is
  // closed at once, while the page stays in the document.
  for (const auto& page : added) ASSERT_TRUE(Page(FPDFPage_New(created.get(), page.index, page.width, 50)));
  ASSERT_EQ(FPDF_GetPageCount(created.get()), 3);
  const double widths[] = {100, 200, 300};
  for (int i = 0; i < 3; ++i) {
    double width = 0;
    double height = 0;
    ASSERT_TRUE(FPDF_GetPageSizeByIndex(created.get(), i, &width, &height));
    EXPECT_EQ(width, widths[i]) << i;
    EXPECT_EQ(height, 50) << i;
  }
  StringWriter writer;
  ASSERT_TRUE(FPDF_SaveAsCopy(created.get(), &writer, FPDF_NO_INCREMENTAL));
  TempDir folder;
  WriteFile(folder / "created.pdf", writer.bytes);
  // Asks pdfinfo for the sizes of pages 1 to 3, so the order is also confirmed in the saved file
  // by another program. The blanks in the expected lines are pdfinfo's own column layout.
  const std::string info = RunTool({"pdfinfo", "-f", "1", "-l", "3", (folder / "created.pdf").string()});
  EXPECT_NE(info.find("Page    1 size:  100 x 50 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  300 x 50 pts"), std::string::npos) << info;
}

}  // namespace
}  // namespace korvalen::engine::test
