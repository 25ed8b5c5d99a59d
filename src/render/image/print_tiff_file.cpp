#include "render/image/print_tiff_file.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printer/cairo_canvas.h"
#include "render/image/free_object.h"
#include "render/image/gui_bitmap.h"
#include "render/image/image_placement.h"
#include "render/image/tiff_options.h"
#include "render/image/tiff_pass_through.h"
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
  std::optional<ExpandedPageList> page_list;
};

// The page goes back to its multi-page image on every way out.
class LockedPage {
 public:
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

// Hands `data` to the bitmap, which frees it when cairo is done with it.
template <typename Bytes>
bool AttachMimeData(const TBitmap& bitmap, const char* mime_type, std::unique_ptr<Bytes> data) {
  const auto release = [](void* owned) { delete static_cast<Bytes*>(owned); };
  if (cairo_surface_set_mime_data(bitmap.get(), mime_type, reinterpret_cast<unsigned char*>(data->data()),
                                  data->size(), release, data.get()) != CAIRO_STATUS_SUCCESS)
    return false;
  data.release();
  return true;
}

// A stand-in bitmap of one pixel that carries a page's compressed data, the way the JPEG path carries JPEG
// data: cairo's PDF output takes the image's size from the data. Null when cairo refuses the data.
TBitmap PassThroughBitmap(PassThroughPage page) {
  TBitmap bitmap(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (!page.params.empty() && !AttachMimeData(bitmap, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                              std::make_unique<std::string>(std::move(page.params))))
    return nullptr;
  if (!AttachMimeData(bitmap, page.mime_type, std::make_unique<security::PlainBytes>(std::move(page.data))))
    return nullptr;
  return bitmap;
}

class TiffPrinting {
 public:
  TiffPrinting(const jobs::PrintTarget& target, const PrintPlan& plan, FreeImageLibrary& library,
               TiffPassThrough& pass_through)
      : target_(target), plan_(plan), multi_(library), page_(library), pass_through_(pass_through) {}

  // `open` opens the multi-page image given to it; false when the content is no image the library reads.
  void Run(const std::function<bool(TFreeMultiBitmap&)>& open) {
    // A file without a single readable directory opens, but there is nothing in it to print.
    if (!open(multi_) || multi_.PageCount() < 1) throw EImageError("Could not load TIF file.");
    const int page_count = multi_.PageCount();
    if (page_count > kMaxImagePages) {
      throw EImageError("The image has " + std::to_string(page_count) + " pages; at most " +
                        std::to_string(kMaxImagePages) + " are printed.");
    }
    const bool manual_duplex = plan_.options.ManualDuplex && page_count >= 2;
    const std::vector<int> pages = plan_.page_list ? SortPageList(*plan_.page_list) : AllPages(page_count);
    const PageSequence sequence = BuildPageSequence(pages, plan_.options.ReverseOrder, manual_duplex);
    printer::TPrinter& printer = target_.printer;
    if (plan_.options.AutoRotate && plan_.options.Rotation == 0) {
      printer.SetOrientation(printer::TPrinterOrientation::Portrait);
    }

    PrintPageSequence(printer, target_.ui, sequence, plan_.options.DuplexMessage,
                      [&](int number, const StartPage& start_page) { DrawPage(number, start_page); });
  }

 private:
  void DrawPage(int number, const StartPage& start_page) {
    if (DrawPassThroughPage(number, start_page)) return;
    const LockedPage locked(multi_, number - 1, page_);
    const PagePlacement placement =
        Place(page_.Width(), page_.HorizontalResolution(), page_.Height(), page_.VerticalResolution());
    start_page();
    const TBitmap bitmap =
        MakeGuiBitmap(page_, ImageLibraryAngle(placement.rotation), plan_.options.Grayscale);
    if (!bitmap)
      throw EImageError("Page " + std::to_string(number) + " could not be converted for printing.");
    Draw(placement, bitmap);
  }

  // A black-and-white or JPEG page goes into a PDF document as compressed data, not as colour pixels
  // compressed again (see TiffPassThrough); a turned page is decoded and drawn instead.
  bool DrawPassThroughPage(int number, const StartPage& start_page) {
    if (!printer::CairoCanvas(target_.printer).KeepsCompressedImages()) return false;
    std::optional<PassThroughPage> page = pass_through_.Page(number - 1, plan_.options.Grayscale);
    if (!page) return false;
    const PagePlacement placement = Place(page->width, page->xres, page->height, page->yres);
    if (placement.rotation != 0) return false;
    TBitmap bitmap = PassThroughBitmap(std::move(*page));
    if (!bitmap) return false;
    start_page();
    Draw(placement, bitmap);
    return true;
  }

  void Draw(const PagePlacement& placement, const TBitmap& bitmap) {
    printer::CairoCanvas(target_.printer)
        .StretchDraw(
            {placement.x, placement.y, placement.x + placement.width, placement.y + placement.height},
            bitmap.get());
  }

  PagePlacement Place(unsigned width, double xres, unsigned height, double yres) const {
    const PlacementInput input = JobPlacementInput(target_, plan_.options);
    return PlaceImagePage(input, NaturalDeviceSize(width, xres, input.xdpi),
                          NaturalDeviceSize(height, yres, input.ydpi));
  }

  const jobs::PrintTarget& target_;
  const PrintPlan& plan_;
  TFreeMultiBitmap multi_;
  TFreeBitmap page_;
  TiffPassThrough& pass_through_;
};

}  // namespace

void PrintTiffFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies,
                   FreeImageLibrary& library) {
  const std::filesystem::path& path = file.path;
  PrintPlan plan;
  security::PlainBytes content;
  std::function<bool(TFreeMultiBitmap&)> open;
  std::optional<TiffPassThrough> pass_through;
  if (file.decrypted) {
    content = jobs::TakeJobFileContent(file);
    const std::string_view image = ReadTiffOptions({content.data(), content.size()}, plan.options);
    open = [image](TFreeMultiBitmap& multi) { return multi.OpenFromMemory(image); };
    pass_through.emplace(std::span<const char>(image.data(), image.size()));
  } else {
    ReadTiffOptionsOfFile(path, plan.options);
    open = [&path](TFreeMultiBitmap& multi) { return multi.Open(path); };
    pass_through.emplace(path);
  }
  if (!SelectsAllPages(plan.options.PageRange)) plan.page_list = ExpandPageList(plan.options.PageRange);

  printer::TPrinter& printer = target.printer;
  printer.SetRawMode(false);
  printer.SetCopies(copies);
  printer.SetTitle(path.filename().string());

  try {
    TiffPrinting(target, plan, library, *pass_through).Run(open);
  } catch (const std::exception& error) {
    ReportPrintingError(target, "Error: ", error);
  }
}

}  // namespace korvalen::render
