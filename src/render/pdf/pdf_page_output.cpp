#include "render/pdf/pdf_page_output.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "platform/progress.h"
#include "render/memory_stream.h"
#include "render/pdf/pdf_canvas.h"
#include "render/pdf/pdf_exception.h"

namespace korvalen::render {
namespace {

// One form of the sheets' document, closed with the engine's own function.
class FormHandle {
 public:
  FormHandle(const PdfEngineEntryPoints& api, FPDF_XOBJECT form) : api_(api), form_(form) {}
  ~FormHandle() { api_.FPDF_CloseXObject(form_); }
  FormHandle(const FormHandle&) = delete;
  FormHandle& operator=(const FormHandle&) = delete;
  FPDF_XOBJECT get() const { return form_; }

 private:
  const PdfEngineEntryPoints& api_;
  FPDF_XOBJECT form_;
};

using Matrix = std::array<double, 6>;

// The page as displayed, (0, 0)-(width, height) with y up, turned clockwise by `turns` onto its own box.
Matrix Turn(int turns, double width, double height) {
  switch (turns) {
    case 1:
      return {0, -1, 1, 0, 0, width};
    case 2:
      return {-1, 0, 0, -1, width, height};
    case 3:
      return {0, 1, -1, 0, height, 0};
    default:
      return {1, 0, 0, 1, 0, 0};
  }
}

// The turns, then the scale onto the placed rectangle, then its corner on a sheet `sheet_height` tall.
std::array<Matrix, 3> Placement(const printer::TPlacedPage& placed, double width, double height,
                                double sheet_height) {
  const bool sideways = placed.rotation % 2 == 1;
  const double turned_width = sideways ? height : width;
  const double turned_height = sideways ? width : height;
  const Matrix scale{placed.width / turned_width, 0, 0, placed.height / turned_height, 0, 0};
  const Matrix corner{1, 0, 0, 1, placed.left, sheet_height - placed.top - placed.height};
  return {Turn(placed.rotation, width, height), scale, corner};
}

bool Usable(const Matrix& matrix) {
  for (const double value : matrix)
    if (!std::isfinite(value)) return false;
  return matrix[0] * matrix[3] - matrix[1] * matrix[2] != 0;
}

// An opaque white rectangle where the page is placed, for a blend to have paper beneath it.
void InsertWhitePaper(const PdfEngineEntryPoints& api, FPDF_PAGE sheet, const printer::TPlacedPage& placed,
                      double sheet_height) {
  // A unit square scaled into place: the engine takes the corner and size as floats, the matrix as doubles,
  // and the paper must meet the page's edges exactly.
  FPDF_PAGEOBJECT paper = api.FPDFPageObj_CreateNewRect(0, 0, 1, 1);
  if (paper == nullptr) throw EPdfException(PdfErrorMessage(api.FPDF_GetLastError()));
  api.FPDFPageObj_Transform(paper, placed.width, 0, 0, placed.height, placed.left,
                            sheet_height - placed.top - placed.height);
  if (api.FPDFPageObj_SetFillColor(paper, 255, 255, 255, 255) == 0 ||
      api.FPDFPath_SetDrawMode(paper, FPDF_FILLMODE_WINDING, 0) == 0) {
    api.FPDFPageObj_Destroy(paper);
    throw EPdfException(PdfErrorMessage(FPDF_ERR_UNKNOWN));
  }
  api.FPDFPage_InsertObject(sheet, paper);
}

// The engine's writer calls back through C: whatever the caller's writer throws (a cancel among it) is kept
// and thrown again once the engine has returned.
struct WriterBridge : FPDF_FILEWRITE {
  const printer::TPageComposer::Writer* write = nullptr;
  std::exception_ptr failure;

  static int Block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    auto* bridge = static_cast<WriterBridge*>(self);
    try {
      return (*bridge->write)(data, size) ? 1 : 0;
    } catch (...) {
      bridge->failure = std::current_exception();
      return 0;
    }
  }
};

}  // namespace

// The engine's document of the sheets: the drawing, with the copy of it that the engine reads, or blank
// sheets when nothing was drawn.
struct PdfPageOutput::Sheets {
  Sheets(PdfEngine& engine, std::string_view drawn, std::span<const printer::TSheet> sheets)
      : drawing(drawn), stream(drawing), document(engine) {
    if (drawing.empty()) {
      document.CreateNew();
      for (const printer::TSheet& sheet : sheets) document.AddPage(sheet.width, sheet.height);
    } else {
      document.LoadFromStream(&stream, "");
    }
  }
  std::string drawing;
  MemoryStream stream;
  TPdfDocument document;
};

PdfPageOutput::PdfPageOutput(printer::TPrinter& printer, TPdfDocument& document, PdfRenderOptions options,
                             platform::UserInterface* progress)
    : printer_(printer), document_(document), options_(options), progress_(progress) {
  composing_ = printer_.SetPageComposer(this);
}

PdfPageOutput::~PdfPageOutput() {
  if (composing_) printer_.SetPageComposer(nullptr);
}

void PdfPageOutput::Put(int index, const PagePlacement& placement) {
  TPdfPage& page = document_.Pages(index);
  if (!composing_ || !PlacePdfPage(printer_, index, placement)) {
    page.Draw(PdfDrawingContext(printer_), placement.x, placement.y, placement.width, placement.height,
              placement.rotation, options_);
  }
  // The page's size stays known when it is closed; only what drawing needs goes.
  page.Close();
}

void PdfPageOutput::Compose(std::string_view drawn, std::span<const printer::TSheet> sheet_sizes,
                            std::span<const printer::TPlacedPage> pages, const Writer& write) {
  const PdfEngineEntryPoints& api = document_.Api();
  const auto check = [&](bool done) {
    if (!done) throw EPdfException(PdfErrorMessage(api.FPDF_GetLastError()));
  };
  sheets_.reset();
  sheets_ = std::make_unique<Sheets>(document_.Engine(), drawn, sheet_sizes);
  TPdfDocument& sheets = sheets_->document;
  if (options_.Has(PdfRenderOption::kAnnotations) && document_.PageCount() > 0)
    check(api.FPDFPage_Flatten(document_.Pages(0).Handle(), FLAT_PRINT) != FLATTEN_FAIL);

  // Placing the pages and writing the sheets each count for one step per page.
  const std::size_t steps_total = 2 * pages.size() + 1;
  std::size_t steps_done = 0;
  std::map<int, FormHandle> forms;  // a page placed twice is copied once
  std::set<int> changed_sheets;
  for (const printer::TPlacedPage& placed : pages) {
    ReportComposing(steps_done++, steps_total);
    auto form = forms.find(placed.page);
    if (form == forms.end()) {
      FPDF_XOBJECT made = api.FPDF_NewXObjectFromPage(sheets.Handle(), document_.Handle(), placed.page);
      check(made != nullptr);
      form = forms.try_emplace(placed.page, api, made).first;
    }
    TPdfPage& source = document_.Pages(placed.page);
    TPdfPage& sheet = sheets.Pages(placed.sheet);
    const auto steps = Placement(placed, source.Width(), source.Height(), sheet.Height());
    for (const Matrix& step : steps)
      if (!Usable(step)) throw EPdfException(PdfErrorMessage(FPDF_ERR_PAGE));
    FPDF_PAGE sheet_page = sheet.Handle();
    // Grey: the page is blended into the luminosity of white paper beneath it, as the engine's drawing
    // does, so text and paths stay vector.
    if (options_.Has(PdfRenderOption::kGrayscale)) InsertWhitePaper(api, sheet_page, placed, sheet.Height());
    FPDF_PAGEOBJECT object = api.FPDF_NewFormObjectFromXObject(form->second.get());
    check(object != nullptr);
    for (const auto& [a, b, c, d, e, f] : steps) api.FPDFPageObj_Transform(object, a, b, c, d, e, f);
    if (options_.Has(PdfRenderOption::kGrayscale)) api.FPDFPageObj_SetBlendMode(object, "Luminosity");
    api.FPDFPage_InsertObject(sheet_page, object);
    changed_sheets.insert(placed.sheet);
  }
  for (const int sheet : changed_sheets) {
    ReportComposing(steps_done, steps_total);
    check(api.FPDFPage_GenerateContent(sheets.Pages(sheet).Handle()) != 0);
  }

  // The writer's blocks stand for the rest; their count is not known before, so each moves a step on until
  // the last one is reached.
  const Writer reporting_write = [&](const void* data, std::size_t size) {
    ReportComposing(steps_done, steps_total);
    if (steps_done + 1 < steps_total) ++steps_done;
    return write(data, size);
  };
  WriterBridge writer;
  writer.version = 1;
  writer.WriteBlock = &WriterBridge::Block;
  writer.write = &reporting_write;
  const bool saved = api.FPDF_SaveAsCopy(sheets.Handle(), &writer, FPDF_NO_INCREMENTAL) != 0;
  if (writer.failure) std::rethrow_exception(writer.failure);
  check(saved);
}

void PdfPageOutput::ReportComposing(std::size_t done, std::size_t total) {
  if (progress_ == nullptr) return;
  progress_->ReportProgressWith([&] {
    return platform::ProgressStep{platform::SendingActivity(printer_.Title(), printer_.PrinterName()),
                                  static_cast<double>(done) / static_cast<double>(total)};
  });
}

}  // namespace korvalen::render
