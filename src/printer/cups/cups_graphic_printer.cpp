// TCupsGraphicPrinter: a graphic document is a PDF that cairo writes straight into the job while the pages
// are drawn, or, when pages of another PDF are placed on it, that the page composer joins to them at the end.
#include "printer/cups/cups_graphic_printer.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <memory>

#include "platform/linux/linux_glib_handles.h"
#include "printer/cairo/cairo_canvas.h"
#include "printer/paper_size.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

// The document is given up while this object is whole: the base's own teardown would no longer reach it.
TCupsGraphicPrinter::~TCupsGraphicPrinter() {
  try {
    Shutdown();
  } catch (...) {
    // Teardown at exit has nobody left to tell; the job was cancelled by its owner.
  }
}

TCanvasClass TCupsGraphicPrinter::DoGetDefaultCanvasClass() {
  return [](TPrinter& printer) { return std::make_unique<TCairoCanvas>(&printer); };
}

void TCupsGraphicPrinter::DoEnumFonts(CodeList& list) {
  if (Printers().Empty()) return;
  PangoFontFamily** listed = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &listed, &count);
  const platform::GFreePtr<PangoFontFamily*> families(listed);
  for (int i = 0; i < count; ++i) {
    const char* name = pango_font_family_get_name(families.get()[i]);
    if (name && list.IndexOf(name) < 0) list.Add(name, 0);
  }
}

void TCupsGraphicPrinter::BeginGraphicDocument() {
  composing_ = PageComposer() != nullptr;
  drawn_.clear();
  placed_.clear();
  sheets_.clear();
  page_open_ = false;
  if (!composing_) StartCairoDocument();
}

cairo_status_t TCupsGraphicPrinter::WriteDocument(void* closure, const unsigned char* data,
                                                  unsigned int length) {
  auto* self = static_cast<TCupsGraphicPrinter*>(closure);
  if (self->DiscardsOutput()) return CAIRO_STATUS_SUCCESS;
  if (self->composing_) {
    self->drawn_.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }
  return self->Send(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void TCupsGraphicPrinter::StartCairoDocument() {
  // The first page's real size is set when it starts; a PDF surface needs some size to begin with.
  surface_.reset(cairo_pdf_surface_create_for_stream(&TCupsGraphicPrinter::WriteDocument, this, 612, 792));
  if (!Title().empty())
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, Title().c_str());
  context_.reset(cairo_create(surface_.get()));
}

// Each page takes the paper and orientation set when it starts, so changes during a job apply from the next
// page on.
void TCupsGraphicPrinter::StartPage() {
  if (!context_ && !composing_) return;
  const TPaperRect rect = PaperSize().PaperRect();
  const double xdpi = XDPI();
  const double ydpi = YDPI();
  double width = rect.PhysicalRect.Width() * 72.0 / xdpi;
  double height = rect.PhysicalRect.Height() * 72.0 / ydpi;
  // The sheet in points from the paper's own size, not from rounded pixels: a PDF page that is off by a
  // fraction of a point can be taken for another paper by the filters.
  if (const TCupsCapabilities* capabilities = KnownCapabilities()) {
    const std::string name = PaperSize().PaperName();
    for (const auto& paper : capabilities->papers) {
      if (!SameText(paper.name, name)) continue;
      const double across = paper.width * 72.0 / 2540.0;
      const double along = paper.length * 72.0 / 2540.0;
      width = IsLandscape(Orientation()) ? along : across;
      height = IsLandscape(Orientation()) ? across : along;
    }
  }
  if (composing_) sheets_.push_back({width, height});
  if (surface_) cairo_pdf_surface_set_size(surface_.get(), width, height);
  geometry_ = {xdpi, ydpi, double(rect.WorkRect.Left), double(rect.WorkRect.Top)};
  CairoCanvas(*this).Attach(context_.get(), xdpi, ydpi, rect.WorkRect.Left, rect.WorkRect.Top);
  page_open_ = true;
}

void TCupsGraphicPrinter::StartDrawing() {
  StartCairoDocument();
  for (size_t i = 0; i + 1 < sheets_.size(); ++i) {
    cairo_pdf_surface_set_size(surface_.get(), sheets_[i].width, sheets_[i].height);
    cairo_show_page(context_.get());
  }
  cairo_pdf_surface_set_size(surface_.get(), sheets_.back().width, sheets_.back().height);
}

void TCupsGraphicPrinter::DoProvideCanvasContext() {
  if (!composing_ || !page_open_ || context_ || sheets_.empty()) return;
  StartDrawing();
  CairoCanvas(*this).Attach(context_.get(), geometry_.xdpi, geometry_.ydpi, geometry_.left, geometry_.top);
}

void TCupsGraphicPrinter::DoBeginPage() {
  if (!RawMode()) StartPage();
}

void TCupsGraphicPrinter::DoNewPage() {
  if (RawMode() || (!context_ && !composing_)) return;
  if (page_open_ && context_) cairo_show_page(context_.get());
  StartPage();
}

void TCupsGraphicPrinter::DoEndPage() {
  if (RawMode() || !page_open_) return;
  if (context_) cairo_show_page(context_.get());
  page_open_ = false;
}

void TCupsGraphicPrinter::DoPlacePage(const TPlacedPage& page) {
  if (!composing_ || !page_open_) throw EPrinter("Printer cannot place pages in this document");
  placed_.push_back(page);
}

void TCupsGraphicPrinter::FinishGraphicDocument(const std::string& name) {
  if (!surface_ && !composing_) return;  // given up already
  // A document of no sheets is what cairo makes of it: one blank page.
  if (!surface_ && sheets_.empty()) StartCairoDocument();
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (surface_) {
    cairo_surface_finish(surface_.get());
    status = cairo_surface_status(surface_.get());
  }
  if (composing_ && !WriteFailed() && status == CAIRO_STATUS_SUCCESS) {
    TPageComposer* composer = PageComposer();
    if (composer == nullptr)
      throw EPrinter(FillMessage("Unable to print on \"%s\": ", name) + "the placed pages were withdrawn");
    composer->Compose(drawn_, sheets_, placed_,
                      [this](const void* data, size_t size) { return Send(data, size); });
  }
  if (WriteFailed() || status != CAIRO_STATUS_SUCCESS) {
    throw EPrinter(FillMessage("Unable to print on \"%s\": ", name) +
                   (WriteFailed() ? std::string("the spooler stopped taking the document")
                                  : std::string(cairo_status_to_string(status))));
  }
}

void TCupsGraphicPrinter::ReleaseGraphicDocument() {
  if (auto* canvas = dynamic_cast<TCairoCanvas*>(ExistingCanvas())) canvas->Detach();
  context_.reset();
  surface_.reset();
  page_open_ = false;
  composing_ = false;
  drawn_ = {};
  placed_ = {};
  sheets_ = {};
}

}  // namespace korvalen::printer
