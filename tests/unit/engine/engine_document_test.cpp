/*
 * Loads PDF documents from memory through the FPDF_ functions and checks what these report about
 * pages, sizes, turns, transparency and failures. A test takes its bytes from cairo, from qpdf or
 * from objects written by hand, wraps them in a MemoryFile, loads a Document from that and then a
 * Page by index. Failures come back as an empty handle plus a last error, which is state of the
 * calling thread, so it is read right after the call it belongs to. The MemoryFile is declared
 * before the Document and thus outlives it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "support/temp_dir.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine::test {
namespace {

using korvalen::test::FixturePage;
using korvalen::test::NumberedPages;
using korvalen::test::Qpdf;
using korvalen::test::ReadFile;
using korvalen::test::TempDir;
using korvalen::test::WritePdf;

// Goes through a file because WritePdf writes to a path. The name is fixed, so a second call in
// the same folder replaces the first file; the returned bytes are the caller's own copy.
std::string MakePdf(const TempDir& folder, const std::vector<FixturePage>& pages) {
  WritePdf(folder / "made.pdf", pages);
  return ReadFile(folder / "made.pdf");
}

// A one-page document written by hand, for page dictionaries that cairo never writes. The page tree node
// and the page get the extra entries given.
std::string HandMadePdf(const std::string& tree_entries, const std::string& page_entries) {
  // Objects are numbered from 1 in the order of the list, which the references rely on: catalog 1,
  // page tree 2, page 3, content 4. The media box sits on the tree node, so the page inherits 200
  // x 100 unless its own entries give another.
  const std::string content = "0 0 1 rg 10 10 50 50 re f";
  return PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] " + tree_entries + " >>",
       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page_entries + " >>", StreamObject("", content)});
}

TEST(EngineDocument, PagesReportTheirCountAndSizes) {
  TempDir folder;
  // The sizes are in points, 72 to the inch: 14400 is 200 inches.
  const std::vector<FixturePage> pages = {{595.28, 841.89, "portrait", {}},
                                          {841.89, 595.28, "landscape", {}},
                                          {612, 792, "letter", {}},
                                          {14400, 14400, "two hundred inches", {}},
                                          {90, 30, "tiny", {}}};
  MemoryFile file(MakePdf(folder, pages));
  Document document = Load(file);
  ASSERT_TRUE(document) << FPDF_GetLastError();
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
  ASSERT_EQ(FPDF_GetPageCount(document.get()), static_cast<int>(pages.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    Page page = LoadPage(document, static_cast<int>(i));
    ASSERT_TRUE(page) << i;
    // Sizes pass through decimal text in the file, so a hundredth of a point of rounding is
    // allowed.
    EXPECT_NEAR(FPDF_GetPageWidth(page.get()), pages[i].width, 0.01) << pages[i].text;
    EXPECT_NEAR(FPDF_GetPageHeight(page.get()), pages[i].height, 0.01) << pages[i].text;
    EXPECT_EQ(FPDFPage_GetRotation(page.get()), 0) << pages[i].text;
  }
}

TEST(EngineDocument, RotatedPagesReportTheirTurnAndDisplayedSize) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(4));
  // For qpdf, "+90" adds to the turn a page has and a plain number sets it; the page after the
  // colon counts from 1. Page 1 stays as it was, so the four pages have 0, 1, 2 and 3 quarter
  // turns.
  Qpdf(folder / "plain.pdf", {"--rotate=+90:2", "--rotate=180:3", "--rotate=270:4"}, folder / "turned.pdf");
  MemoryFile file(ReadFile(folder / "turned.pdf"));
  Document document = Load(file);
  ASSERT_TRUE(document);
  // Rotation counts clockwise quarter turns. Width and height are those of the page as shown, so
  // they swap on the odd turns, 1 and 3.
  const struct {
    int rotation;
    double width, height;
  } expected[] = {{0, 595.28, 841.89}, {1, 841.89, 595.28}, {2, 595.28, 841.89}, {3, 841.89, 595.28}};
  for (int i = 0; i < 4; ++i) {
    Page page = LoadPage(document, i);
    ASSERT_TRUE(page);
    EXPECT_EQ(FPDFPage_GetRotation(page.get()), expected[i].rotation) << "page " << i + 1;
    EXPECT_NEAR(FPDF_GetPageWidth(page.get()), expected[i].width, 0.01) << "page " << i + 1;
    EXPECT_NEAR(FPDF_GetPageHeight(page.get()), expected[i].height, 0.01) << "page " << i + 1;
  }
}

TEST(EngineDocument, PageDictionariesGiveRotationAndTransparency) {
  // The expected turn is the angle in quarters, brought into 0 to 3: 450 is five quarters and
  // gives 1, -90 gives 3. 4294967386 is 2^32 + 90, so a reader that kept just the low 32 bits
  // would see 90 and turn the page. For transparency, the entries of the graphics state count
  // although the content stream never selects that state.
  const struct {
    const char* name;
    std::string tree_entries, page_entries;
    int rotation;
    bool transparency;
  } cases[] = {
      {"plain", "", "", 0, false},
      {"a quarter turn", "", "/Rotate 90", 1, false},
      {"a half turn", "", "/Rotate 180", 2, false},
      {"three quarters", "", "/Rotate 270", 3, false},
      {"a negative turn", "", "/Rotate -90", 3, false},
      {"more than a full turn", "", "/Rotate 450", 1, false},
      {"a turn inherited from the page tree", "/Rotate 90", "", 1, false},
      // What a viewer shows: a turn that is not a whole quarter, or not an integer, leaves the page upright.
      {"a real number", "", "/Rotate 90.0", 0, false},
      {"a half quarter", "", "/Rotate 135", 0, false},
      {"a fraction", "", "/Rotate 270.5", 0, false},
      {"past what an int holds", "", "/Rotate 4294967386", 0, false},
      {"a transparency group", "", "/Group << /S /Transparency >>", 0, true},
      {"constant alpha", "", "/Resources << /ExtGState << /G << /ca 0.5 >> >> >>", 0, true},
      {"a blend mode", "", "/Resources << /ExtGState << /G << /BM /Multiply >> >> >>", 0, true},
      {"an opaque graphics state", "",
       "/Resources << /ExtGState << /G << /CA 1 /BM /Normal /SMask /None >> >> >>", 0, false},
      {"a soft mask inherited from the page tree",
       "/Resources << /ExtGState << /G << /SMask << /S /Alpha >> >> >> >>", "", 0, true},
  };
  for (const auto& c : cases) {
    MemoryFile file(HandMadePdf(c.tree_entries, c.page_entries));
    Document document = Load(file);
    ASSERT_TRUE(document) << c.name;
    Page page = LoadPage(document, 0);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(FPDFPage_GetRotation(page.get()), c.rotation) << c.name;
    EXPECT_EQ(FPDFPage_HasTransparency(page.get()), c.transparency ? 1 : 0) << c.name;
    // The media box is 200 x 100, so an odd number of quarter turns shows a page 100 wide.
    const bool sideways = c.rotation % 2 == 1;
    EXPECT_EQ(FPDF_GetPageWidth(page.get()), sideways ? 100 : 200) << c.name;
  }
}

// The size told without loading the page is the one the loaded page reports, for plain boxes and odd ones.
TEST(EngineDocument, SizesByIndexAreTheLoadedPagesSizes) {
  // Each case changes what goes into the displayed size: the turn, the crop box, its overlap with
  // the media box, a box that cannot be used, or the unit. No expected sizes are written down,
  // since the rule is that both ways of asking agree, whatever the size comes to.
  const struct {
    const char* name;
    std::string page_entries;
  } cases[] = {
      {"plain", ""},
      {"a quarter turn", "/Rotate 90"},
      {"a negative turn", "/Rotate -270"},
      {"a turn that is no quarter", "/Rotate 45"},
      {"a turn written as a real", "/Rotate 90.0"},
      {"a crop box inside", "/CropBox [20 10 180 90]"},
      {"a crop box corner to corner the other way", "/CropBox [180 90 20 10]"},
      {"a crop box partly off the media", "/CropBox [-50 -50 100 60] /Rotate 270"},
      {"a crop box wholly off the media", "/CropBox [500 500 600 600]"},
      {"a crop box of no size", "/CropBox [0 0 0 0]"},
      {"a media box of no size", "/MediaBox [0 0 0 0]"},
      {"an unreadable media box", "/MediaBox [0 0 300]"},
      {"a user unit", "/UserUnit 2"},
  };
  for (const auto& c : cases) {
    MemoryFile file(HandMadePdf("", c.page_entries));
    Document document = Load(file);
    ASSERT_TRUE(document) << c.name;
    // No page is -1 wide, so a call that claims success without writing its results fails the
    // comparison below.
    double width = -1;
    double height = -1;
    ASSERT_TRUE(FPDF_GetPageSizeByIndex(document.get(), 0, &width, &height)) << c.name;
    Page page = LoadPage(document, 0);
    ASSERT_TRUE(page) << c.name;
    // Compared exactly, without a tolerance: a caller may lay out by the size told early and draw
    // by the loaded page's.
    EXPECT_EQ(width, FPDF_GetPageWidth(page.get())) << c.name;
    EXPECT_EQ(height, FPDF_GetPageHeight(page.get())) << c.name;
  }
  // The document has one page, so index 1 is the first one past its end.
  MemoryFile file(HandMadePdf("", ""));
  Document document = Load(file);
  double width = 0;
  double height = 0;
  EXPECT_FALSE(FPDF_GetPageSizeByIndex(document.get(), 1, &width, &height));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_PAGE));
}

TEST(EngineDocument, EncryptedDocumentsOpenOnlyWithTheirPassword) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(2));
  // Three ciphers and key lengths, with the same two passwords. qpdf refuses to write RC4 unless
  // weak cryptography is allowed explicitly.
  const struct {
    const char* name;
    std::vector<std::string> options;
  } schemes[] = {
      {"RC4 128", {"--allow-weak-crypto", "--encrypt", "user-secret", "owner-secret", "128"}},
      {"AES 128", {"--encrypt", "user-secret", "owner-secret", "128", "--use-aes=y"}},
      {"AES 256", {"--encrypt", "user-secret", "owner-secret", "256"}},
  };
  for (const auto& scheme : schemes) {
    Qpdf(folder / "plain.pdf", scheme.options, folder / "locked.pdf");
    MemoryFile file(ReadFile(folder / "locked.pdf"));
    // No password and an empty one are wrong alike, because the user password is not empty.
    // "user-secre" lacks the last letter and would pass a comparison that stopped at the shorter
    // length. Either the user's or the owner's password is enough to open the document.
    const struct {
      const char* password;
      unsigned long error;
    } cases[] = {{nullptr, FPDF_ERR_PASSWORD},      {"", FPDF_ERR_PASSWORD},
                 {"wrong", FPDF_ERR_PASSWORD},      {"user-secre", FPDF_ERR_PASSWORD},
                 {"user-secret", FPDF_ERR_SUCCESS}, {"owner-secret", FPDF_ERR_SUCCESS}};
    for (const auto& c : cases) {
      const std::string label =
          std::string(scheme.name) + ", password " + (c.password ? c.password : "(none)");
      // The same MemoryFile serves all six attempts, so a refused load must leave its reader
      // usable for the next.
      Document document = Load(file, c.password);
      EXPECT_EQ(FPDF_GetLastError(), c.error) << label;
      EXPECT_EQ(document != nullptr, c.error == FPDF_ERR_SUCCESS) << label;
      if (document) {
        EXPECT_EQ(FPDF_GetPageCount(document.get()), 2) << label;
      }
    }
  }
}

TEST(EngineDocument, DataThatIsNoDocumentIsAFormatError) {
  // A fixed seed, with a generator whose sequence the C++ standard prescribes, gives the same
  // noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},    {"text", "this is not a PDF document\n"},       {"a header alone", "%PDF-1.7\n"},
      {"noise", noise}, {"the header and noise", "%PDF-1.4\n" + noise},
  };
  for (const auto& c : cases) {
    MemoryFile file(c.bytes);
    EXPECT_FALSE(Load(file)) << c.name;
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FORMAT)) << c.name;
  }
}

// Damaged documents either fail to load or load and draw whatever poppler can repair; nothing may crash.
TEST(EngineDocument, DamagedDocumentsNeverCrash) {
  // Two kinds of damage are collected first, files cut short and files with bytes overwritten, and
  // then all go through the same load and draw loop.
  TempDir folder;
  const std::string good = MakePdf(folder, NumberedPages(3));
  std::vector<std::string> damaged;
  // The step gives at most 23 lengths, beginning with the empty file: for 2300 bytes it is 101, so
  // the cuts fall at 0, 101 and so on up to 2222. The added 1 keeps the step above zero for a very
  // short file.
  for (size_t length = 0; length < good.size(); length += good.size() / 23 + 1)
    damaged.push_back(good.substr(0, length));
  std::mt19937 random(11);
  // Forty copies with one to eight bytes overwritten. A byte may be hit twice or get the value it
  // had, so a copy can come out whole; the loop below accepts that, as it takes loading and
  // failing alike.
  for (int round = 0; round < 40; ++round) {
    std::string bytes = good;
    for (int flip = 0; flip < 1 + round % 8; ++flip)
      bytes[random() % bytes.size()] = static_cast<char>(random());
    damaged.push_back(bytes);
  }
  // One canvas serves all cases. A cairo context keeps its first error, so the single status check
  // at the end covers all the drawing.
  Canvas canvas(60, 80);
  for (size_t i = 0; i < damaged.size(); ++i) {
    MemoryFile file(damaged[i]);
    Document document = Load(file);
    if (!document) {
      EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FORMAT)) << "case " << i;
      continue;
    }
    const int count = FPDF_GetPageCount(document.get());
    for (int index = 0; index < count; ++index) {
      Page page = LoadPage(document, index);
      // A page may fail to load although its document did load; that is an accepted outcome, and
      // the next index is tried.
      if (page) FPDF_RenderPage(canvas.context.get(), page.get(), 0, 0, 60, 80, 0, FPDF_PRINTING);
    }
  }
  EXPECT_EQ(cairo_status(canvas.context.get()), CAIRO_STATUS_SUCCESS);
}

TEST(EngineDocument, ReaderThatFailsIsAFileError) {
  TempDir folder;
  const std::string good = MakePdf(folder, NumberedPages(1));

  // The length claims one byte more than there is, so the reader cannot deliver the whole
  // document. That is a file error, not a format error, although the bytes that do exist are a
  // good PDF.
  MemoryFile longer_than_its_data(good);
  longer_than_its_data.access()->m_FileLen = good.size() + 1;
  EXPECT_FALSE(Load(longer_than_its_data));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));

  MemoryFile without_reader(good);
  without_reader.access()->m_GetBlock = nullptr;
  EXPECT_FALSE(Load(without_reader));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));

  // The length must be turned down before any reading starts; the count of reads shows that it
  // was.
  MemoryFile declared_huge(good);
  declared_huge.access()->m_FileLen = ULONG_MAX;
  EXPECT_FALSE(Load(declared_huge));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));
  EXPECT_EQ(declared_huge.reads(), 0) << "nothing is read for a document too large to hold";

  EXPECT_EQ(FPDF_LoadCustomDocument(nullptr, nullptr), nullptr);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));
}

TEST(EngineDocument, OptionsTrailerAfterTheDocumentIsIgnored) {
  TempDir folder;
  // A PDF reader looks for the end marker backwards from the end of the file, so text after it
  // must not keep the document from being found.
  MemoryFile file(MakePdf(folder, NumberedPages(3)) + "1|0|A|0|0|N|0|D|0|0|1|23");
  Document document = Load(file);
  ASSERT_TRUE(document) << FPDF_GetLastError();
  EXPECT_EQ(FPDF_GetPageCount(document.get()), 3);
}

TEST(EngineDocument, PageOutsideTheDocumentIsAPageError) {
  TempDir folder;
  MemoryFile file(MakePdf(folder, NumberedPages(3)));
  Document document = Load(file);
  ASSERT_TRUE(document);
  // Valid indexes are 0 to 2. -1 and 3 lie just outside; INT_MAX would overflow if 1 were added to
  // get a page number counted from 1.
  for (int index : {-1, 3, 4, INT_MAX, INT_MIN}) {
    EXPECT_FALSE(LoadPage(document, index)) << index;
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_PAGE)) << index;
  }
  // The last valid index still loads after the failures. A null document gives a null page and a
  // count of 0 instead of a crash.
  EXPECT_TRUE(LoadPage(document, 2));
  EXPECT_EQ(FPDF_LoadPage(nullptr, 0), nullptr);
  EXPECT_EQ(FPDF_GetPageCount(nullptr), 0);
}

TEST(EngineDocument, ManyPagesOpenAndTheLastOneLoads) {
  TempDir folder;
  // Small pages of 300 x 200 points; the whole number lets the width be compared exactly below.
  MemoryFile file(MakePdf(folder, NumberedPages(10000, 300, 200)));
  Document document = Load(file);
  ASSERT_TRUE(document);
  ASSERT_EQ(FPDF_GetPageCount(document.get()), 10000);
  Page last = LoadPage(document, 9999);
  ASSERT_TRUE(last);
  EXPECT_EQ(FPDF_GetPageWidth(last.get()), 300);
}

TEST(EngineDocument, LastErrorBelongsToEachThread) {
  TempDir folder;
  WritePdf(folder / "plain.pdf", NumberedPages(1));
  Qpdf(folder / "plain.pdf", {"--encrypt", "u", "o", "256"}, folder / "locked.pdf");
  MemoryFile locked(ReadFile(folder / "locked.pdf"));
  MemoryFile plain(ReadFile(folder / "plain.pdf"));
  // Leaves success as this thread's last error, which the failing load in the other thread must
  // not replace.
  Document opened = Load(plain);
  ASSERT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
  unsigned long other_thread_error = 0;
  // The error has to be read inside the thread, since outside it the call would answer for the
  // main thread. Joining before the comparison makes the written value visible here without a
  // lock.
  std::thread([&] {
    EXPECT_FALSE(Load(locked));
    other_thread_error = FPDF_GetLastError();
  }).join();
  EXPECT_EQ(other_thread_error, static_cast<unsigned long>(FPDF_ERR_PASSWORD));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
}

TEST(EngineDocument, PagesStayUsableAfterTheirDocumentCloses) {
  TempDir folder;
  MemoryFile file(MakePdf(folder, NumberedPages(2)));
  Document document = Load(file);
  Page page = LoadPage(document, 1);
  ASSERT_TRUE(page);
  // Gives up the document handle while the page is still open, so the page itself must keep alive
  // what drawing needs. The MemoryFile lives on to the end of the test, so nothing is shown here
  // about a page whose reader is gone.
  document.reset();
  Canvas canvas(60, 80);
  FPDF_RenderPage(canvas.context.get(), page.get(), 0, 0, 60, 80, 0, FPDF_PRINTING);
  EXPECT_NEAR(FPDF_GetPageWidth(page.get()), 595.28, 0.01);
}

}  // namespace
}  // namespace korvalen::engine::test
