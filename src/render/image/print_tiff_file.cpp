#include "render/image/print_tiff_file.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_canvas.h"
#include "render/image/ccitt_page.h"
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

// A stand-in bitmap of one pixel that carries a page's Group 4 data, the way the JPEG path carries JPEG data:
// cairo's PDF output takes the image's size from the data's parameters. Null when cairo refuses the data.
TBitmap CcittBitmap(CcittPage page) {
  TBitmap bitmap(cairo_image_surface_create(CAIRO_FORMAT_A1, 1, 1));
  if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto data = std::make_unique<security::PlainBytes>(std::move(page.data));
  auto params = std::make_unique<std::string>(std::move(page.params));
  const auto release_data = [](void* owned) { delete static_cast<security::PlainBytes*>(owned); };
  const auto release_params = [](void* owned) { delete static_cast<std::string*>(owned); };
  if (cairo_surface_set_mime_data(bitmap.get(), CAIRO_MIME_TYPE_CCITT_FAX,
                                  reinterpret_cast<unsigned char*>(data->data()), data->size(), release_data,
                                  data.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  data.release();
  if (cairo_surface_set_mime_data(bitmap.get(), CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                  reinterpret_cast<unsigned char*>(params->data()), params->size(),
                                  release_params, params.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  params.release();
  return bitmap;
}

class TiffPrinting {
 public:
  TiffPrinting(const jobs::PrintTarget& target, const PrintPlan& plan, FreeImageLibrary& library,
               CcittPages& ccitt)
      : target_(target), plan_(plan), multi_(library), page_(library), ccitt_(ccitt) {}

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
    if (DrawCcittPage(number, start_page)) return;
    const LockedPage locked(multi_, number - 1, page_);
    const PagePlacement placement =
        Place(page_.Width(), page_.HorizontalResolution(), page_.Height(), page_.VerticalResolution());
    start_page();
    const TBitmap bitmap =
        page_.MakeGuiBitmap(ImageLibraryAngle(placement.rotation), plan_.options.Grayscale);
    if (!bitmap)
      throw EImageError("Page " + std::to_string(number) + " could not be converted for printing.");
    Draw(placement, bitmap);
  }

  // A fax page goes into a PDF document as its own Group 4 data, neither decoded nor compressed again. Its
  // pixels are black and white already, so grayscale changes nothing; a turned page is decoded instead.
  bool DrawCcittPage(int number, const StartPage& start_page) {
    if (!target_.printer.Canvas().KeepsCompressedImages()) return false;
    std::optional<CcittPage> page = ccitt_.Page(number - 1);
    if (!page) return false;
    const PagePlacement placement = Place(page->width, page->xres, page->height, page->yres);
    if (placement.rotation != 0) return false;
    TBitmap bitmap = CcittBitmap(std::move(*page));
    if (!bitmap) return false;
    start_page();
    Draw(placement, bitmap);
    return true;
  }

  void Draw(const PagePlacement& placement, const TBitmap& bitmap) {
    target_.printer.Canvas().StretchDraw(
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
  CcittPages& ccitt_;
};

}  // namespace

void PrintTiffFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies,
                   FreeImageLibrary& library) {
  const std::filesystem::path& path = file.path;
  PrintPlan plan;
  security::PlainBytes content;
  std::function<bool(TFreeMultiBitmap&)> open;
  std::optional<CcittPages> ccitt;
  if (file.decrypted) {
    content = jobs::TakeJobFileContent(file);
    const std::string_view image = ReadTiffOptions({content.data(), content.size()}, plan.options);
    open = [image](TFreeMultiBitmap& multi) { return multi.OpenFromMemory(image); };
    ccitt.emplace(std::span<const char>(image.data(), image.size()));
  } else {
    ReadTiffOptionsOfFile(path, plan.options);
    open = [&path](TFreeMultiBitmap& multi) { return multi.Open(path); };
    ccitt.emplace(path);
  }
  if (!SelectsAllPages(plan.options.PageRange)) plan.page_list = ExpandPageList(plan.options.PageRange);

  printer::TPrinter& printer = target.printer;
  printer.SetRawMode(false);
  printer.SetCopies(copies);
  printer.SetTitle(path.filename().string());

  try {
    TiffPrinting(target, plan, library, *ccitt).Run(open);
  } catch (const std::exception& error) {
    ReportPrintingError(target, "Error: ", error);
  }
}

}  // namespace korvalen::render
