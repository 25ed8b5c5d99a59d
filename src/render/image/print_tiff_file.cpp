/*
 * Prints a multi-page image that carries its options in a trailer. PrintTiffFile reads the
 * options, decides whether the image comes from memory or from disk, sets up the printer and gives
 * TiffPrinting a function that opens the image. TiffPrinting works out the page order and draws
 * each page when the running sequence calls back for it, trying compressed data first and decoding
 * the page only when that is not possible. Errors while opening or drawing are reported here,
 * while those from the options, the page range or the printer setup pass to the caller.
 */
#include "render/image/print_tiff_file.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_path.h"
#include "render/image/canvas_image.h"
#include "render/image/free_object.h"
#include "render/image/image_placement.h"
#include "render/image/tiff_options.h"
#include "render/job_placement.h"
#include "render/page_list.h"
#include "render/page_placement.h"
#include "render/page_sequence.h"
#include "render/page_sequence_printing.h"
#include "render/printing_error.h"
#include "security/plain_bytes.h"

namespace korvalen::render {
namespace {

struct PrintPlan {
  TWTIFOptions options;
  // Empty when the range selects all pages: the real list then needs the page count, which is
  // known only once the image is open.
  std::optional<ExpandedPageList> page_list;
};

// The page goes back to its multi-page image on every way out.
class LockedPage {
 public:
  // If LockPage throws, the object was never constructed and its destructor does not run, so only
  // a page that was really locked gets unlocked.
  LockedPage(TFreeMultiBitmap& multi, int index, TFreeBitmap& target) : multi_(multi), target_(target) {
    multi_.LockPage(index, target_);
  }
  ~LockedPage() { multi_.UnlockPage(target_, false); }
  LockedPage(const LockedPage&) = delete;
  LockedPage& operator=(const LockedPage&) = delete;

 private:
  TFreeMultiBitmap& multi_;
  TFreeBitmap& target_;
};

class TiffPrinting {
 public:
  // `compressed` may be null: every page is then decoded.
  TiffPrinting(const jobs::PrintTarget& target, const PrintPlan& plan, FreeImageLibrary& library,
               CompressedPages* compressed)
      : target_(target), plan_(plan), multi_(library), page_(library), compressed_(compressed) {}

  // `open` opens the multi-page image given to it; false when the content is no image the library reads.
  void Run(const std::function<bool(TFreeMultiBitmap&)>& open) {
    // A file without a single readable directory opens, but there is nothing in it to print.
    if (!open(multi_) || multi_.PageCount() < 1) throw EImageError("Could not load TIF file.");
    const int page_count = multi_.PageCount();
    if (page_count > kMaxImagePages) {
      throw EImageError("The image has " + std::to_string(page_count) + " pages; a file of more than " +
                        std::to_string(kMaxImagePages) + " pages is not printed.");
    }
    // The count is that of the whole file, not of the selected pages: a range of one page out of
    // ten still passes true to BuildPageSequence, while a file of one page never does.
    const bool manual_duplex = plan_.options.ManualDuplex && page_count >= 2;
    const std::vector<int> pages = plan_.page_list ? SortPageList(*plan_.page_list) : AllPages(page_count);
    const PageSequence sequence = BuildPageSequence(pages, plan_.options.ReverseOrder, manual_duplex);
    printer::TPrinter& printer = target_.printer;
    // With automatic rotation and no fixed one, the turn is decided page by page against a
    // portrait sheet. This has to happen before the sequence starts, because Place reads the
    // printer's area for each page.
    if (plan_.options.AutoRotate && plan_.options.Rotation == 0) {
      printer.SetOrientation(printer::TPrinterOrientation::Portrait);
    }

    PrintPageSequence(printer, target_.ui, sequence, plan_.options.DuplexMessage,
                      [&](int number, const StartPage& start_page) { DrawPage(number, start_page); });
  }

 private:
  void DrawPage(int number, const StartPage& start_page) {
    if (DrawCompressedPage(number, start_page)) return;
    // Page numbers count from 1 and the library's indexes from 0, so page 1 locks index 0. Locking
    // and placing come before start_page, so an error in either leaves no new page begun; a failed
    // conversion further down throws after the page was started.
    const LockedPage locked(multi_, number - 1, page_);
    const PagePlacement placement =
        Place(page_.Width(), page_.HorizontalResolution(), page_.Height(), page_.VerticalResolution());
    start_page();
    const CanvasImagePtr image =
        MakeCanvasImage(page_, ImageLibraryAngle(placement.rotation), plan_.options.Grayscale);
    if (!image) throw EImageError("Page " + std::to_string(number) + " could not be converted for printing.");
    Draw(placement, *image);
  }

  // A black-and-white or JPEG page goes into a PDF document as compressed data, not as colour pixels
  // compressed again; a turned page is decoded and drawn instead.
  bool DrawCompressedPage(int number, const StartPage& start_page) {
    // Each return of false comes before start_page and before any drawing, so DrawPage can carry
    // on with the decoded page without starting a page twice.
    if (compressed_ == nullptr) return false;
    std::optional<CompressedPage> page =
        compressed_->Page(target_.printer, number - 1, plan_.options.Grayscale);
    if (!page) return false;
    const PagePlacement placement = Place(page->width, page->xres, page->height, page->yres);
    if (placement.rotation != 0) return false;
    start_page();
    Draw(placement, *page->image);
    return true;
  }

  void Draw(const PagePlacement& placement, const CanvasImage& image) {
    // The rectangle is given by its edges, not by its size: x 100 with width 2000 ends at 2100.
    image.Draw(target_.printer,
               {placement.x, placement.y, placement.x + placement.width, placement.y + placement.height});
  }

  PagePlacement Place(unsigned width, double xres, unsigned height, double yres) const {
    // Each axis is converted with its own resolutions, since image and printer may both differ
    // between horizontal and vertical. The input is built anew for each page and so follows the
    // printer's current state.
    const PlacementInput input = JobPlacementInput(target_, plan_.options);
    return PlaceImagePage(input, NaturalDeviceSize(width, xres, input.xdpi),
                          NaturalDeviceSize(height, yres, input.ydpi));
  }

  // The target and the plan are only referenced, so both must outlive this object.
  const jobs::PrintTarget& target_;
  const PrintPlan& plan_;
  TFreeMultiBitmap multi_;
  // One bitmap serves all decoded pages in turn: the lock in DrawPage fills it and gives it back
  // before the next page.
  TFreeBitmap page_;
  CompressedPages* compressed_;
};

}  // namespace

void PrintTiffFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies,
                   FreeImageLibrary& library) {
  const std::filesystem::path& path = file.path;
  PrintPlan plan;
  // Must stay alive and unchanged until Run has returned, because the image opened from memory is
  // a view into these bytes. Declared ahead of the objects that use it, it is destroyed after
  // them.
  security::PlainBytes content;
  std::function<bool(TFreeMultiBitmap&)> open;
  std::unique_ptr<CompressedPages> compressed;
  if (file.decrypted) {
    content = jobs::TakeJobFileContent(file);
    const std::string_view image = ReadTiffOptions({content.data(), content.size()}, plan.options);
    open = [image](TFreeMultiBitmap& multi) { return multi.OpenFromMemory(image); };
    compressed = OpenCompressedPages(std::span<const char>(image.data(), image.size()));
  } else {
    ReadTiffOptionsOfFile(path, plan.options);
    open = [&path](TFreeMultiBitmap& multi) { return multi.Open(path); };
    compressed = OpenCompressedPages(path);
  }
  // Expanded before the printer is touched and outside the try block, so a range that cannot be
  // read reaches the caller with the printer settings unchanged.
  if (!SelectsAllPages(plan.options.PageRange)) plan.page_list = ExpandPageList(plan.options.PageRange);

  printer::TPrinter& printer = target.printer;
  printer.SetRawMode(false);
  printer.SetCopies(copies);
  printer.SetTitle(platform::Utf8FromPath(path.filename()));

  try {
    TiffPrinting(target, plan, library, compressed.get()).Run(open);
  } catch (const std::exception& error) {
    ReportPrintingError(target, "Error: ", error);
  }
}

}  // namespace korvalen::render
