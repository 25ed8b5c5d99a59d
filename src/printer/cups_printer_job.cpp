// TCupsPrinter: documents. A graphic document is a PDF that cairo writes straight into the job while the
// pages are drawn, or, when pages of another PDF are placed on it, that the page composer joins to them at
// the end; a raw document is the caller's bytes.
#include <cairo-pdf.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "printer/cups_dev_mode.h"
#include "printer/cups_printer.h"
#include "printer/paper_size.h"
#include "printer/printer_canvas.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {
std::string WithReason(std::string message, const std::string& reason) {
  if (!reason.empty()) message += ": " + reason;
  return message + ".";
}
}  // namespace

void TCupsPrinter::CheckCanStartJob() {
  const cups_dest_t* dest = Handle();
  const std::string name = dest->name;
  const CupsPrinterStatus status = QueryPrinterStatus(dest, name);
  if (status.outcome == CupsPrinterStatus::Outcome::kMissing) {
    throw EPrinter(FormatMessage("Printer \"%s\" doesn't exist.", name));
  }
  if (status.outcome == CupsPrinterStatus::Outcome::kFailed) {
    throw EPrinter(FormatMessage("Unable to print on \"%s\": ", name) + status.error);
  }
  // A stopped queue would keep the job without printing it, and the user would wait for paper in vain.
  if (status.state == kIppStateStopped) {
    throw EPrinter(WithReason(FormatMessage("Printer \"%s\" is stopped", name), status.message));
  }
  if (!status.accepting) {
    throw EPrinter(WithReason(FormatMessage("Printer \"%s\" is not accepting jobs", name), status.message));
  }
}

void TCupsPrinter::DoBeginDoc() {
  cups_dest_t* dest = Handle();
  write_failed_ = false;
  discard_output_ = false;
  composing_ = !RawMode() && PageComposer() != nullptr;
  drawn_.clear();
  placed_.clear();
  sheets_.clear();
  page_open_ = false;
  if (!FileName().empty()) {
    // The document goes to a file of the program's choosing; a link in its place is not followed.
    output_file_.Reset(
        ::open(FileName().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!output_file_) {
      throw EPrinter(FormatMessage("Unable to write the document to \"%s\": ", FileName()) +
                     std::strerror(errno));
    }
  } else {
    CheckCanStartJob();
    CupsOptions options;
    if (!RawMode()) {
      if (const TDevMode* devmode = DevMode()) AddJobOptions(*devmode, *capabilities_, options);
    }
    job_ = std::make_unique<CupsJob>(dest, Title(), options, RawMode() ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF);
  }
  if (!RawMode() && !composing_) StartGraphicDocument();
}

bool TCupsPrinter::Write(const void* buffer, size_t count, size_t& written) {
  CheckRawMode(true);
  written = 0;
  const bool sent = Send(buffer, count);
  if (sent) written = count;
  return sent;
}

bool TCupsPrinter::Send(const void* data, size_t size) {
  if (output_file_) return platform::WriteFull(output_file_.get(), data, size);
  if (job_) return job_->Write(data, size);
  return false;
}

cairo_status_t TCupsPrinter::WriteDocument(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<TCupsPrinter*>(closure);
  if (self->discard_output_) return CAIRO_STATUS_SUCCESS;
  if (self->composing_) {
    self->drawn_.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }
  if (self->Send(data, length)) return CAIRO_STATUS_SUCCESS;
  self->write_failed_ = true;
  return CAIRO_STATUS_WRITE_ERROR;
}

void TCupsPrinter::StartGraphicDocument() {
  // The first page's real size is set when it starts; a PDF surface needs some size to begin with.
  surface_.reset(cairo_pdf_surface_create_for_stream(&TCupsPrinter::WriteDocument, this, 612, 792));
  if (!Title().empty())
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, Title().c_str());
  context_.reset(cairo_create(surface_.get()));
}

// Each page takes the paper and orientation set when it starts, so changes during a job apply from the next
// page on.
void TCupsPrinter::StartPage() {
  if (!context_ && !composing_) return;
  const TPaperRect rect = PaperSize().PaperRect();
  const double xdpi = XDPI();
  const double ydpi = YDPI();
  double width = rect.PhysicalRect.Width() * 72.0 / xdpi;
  double height = rect.PhysicalRect.Height() * 72.0 / ydpi;
  // The sheet in points from the paper's own size, not from rounded pixels: a PDF page that is off by a
  // fraction of a point can be taken for another paper by the filters.
  if (capabilities_) {
    const std::string name = PaperSize().PaperName();
    for (const auto& paper : capabilities_->papers) {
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
  Canvas().Attach(context_.get(), xdpi, ydpi, rect.WorkRect.Left, rect.WorkRect.Top);
  page_open_ = true;
}

void TCupsPrinter::StartDrawing() {
  StartGraphicDocument();
  for (size_t i = 0; i + 1 < sheets_.size(); ++i) {
    cairo_pdf_surface_set_size(surface_.get(), sheets_[i].width, sheets_[i].height);
    cairo_show_page(context_.get());
  }
  cairo_pdf_surface_set_size(surface_.get(), sheets_.back().width, sheets_.back().height);
}

void TCupsPrinter::DoProvideCanvasContext() {
  if (!composing_ || !page_open_ || context_ || sheets_.empty()) return;
  StartDrawing();
  Canvas().Attach(context_.get(), geometry_.xdpi, geometry_.ydpi, geometry_.left, geometry_.top);
}

void TCupsPrinter::DoBeginPage() {
  if (!RawMode()) StartPage();
}

void TCupsPrinter::DoNewPage() {
  if (RawMode() || (!context_ && !composing_)) return;
  if (page_open_ && context_) cairo_show_page(context_.get());
  StartPage();
}

void TCupsPrinter::DoEndPage() {
  if (RawMode() || !page_open_) return;
  if (context_) cairo_show_page(context_.get());
  page_open_ = false;
}

void TCupsPrinter::DoPlacePage(const TPlacedPage& page) {
  if (!composing_ || !page_open_) throw EPrinter("Printer cannot place pages in this document");
  placed_.push_back(page);
}

void TCupsPrinter::FinishGraphicDocument(const std::string& name) {
  // A document of no sheets is what cairo makes of it: one blank page.
  if (!surface_ && sheets_.empty()) StartGraphicDocument();
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (surface_) {
    cairo_surface_finish(surface_.get());
    status = cairo_surface_status(surface_.get());
  }
  if (composing_ && !write_failed_ && status == CAIRO_STATUS_SUCCESS) {
    TPageComposer* composer = PageComposer();
    if (composer == nullptr)
      throw EPrinter(FormatMessage("Unable to print on \"%s\": ", name) + "the placed pages were withdrawn");
    composer->Compose(drawn_, sheets_, placed_, [this](const void* data, size_t size) {
      if (Send(data, size)) return true;
      write_failed_ = true;
      return false;
    });
  }
  if (write_failed_ || status != CAIRO_STATUS_SUCCESS) {
    throw EPrinter(FormatMessage("Unable to print on \"%s\": ", name) +
                   (write_failed_ ? std::string("the spooler stopped taking the document")
                                  : std::string(cairo_status_to_string(status))));
  }
}

void TCupsPrinter::DoEndDoc(bool aborted) {
  const std::string name = dest_ ? dest_->name : PrinterName();
  // Every way out leaves no document behind; a job that was not finished cancels itself.
  struct Ending {
    TCupsPrinter& printer;
    ~Ending() {
      printer.ReleaseDocument();
      printer.job_.reset();
      printer.output_file_.Reset();
      printer.drawn_ = {};
      printer.placed_ = {};
      printer.sheets_ = {};
    }
  } ending{*this};
  if (aborted) return;
  if (surface_ || composing_) FinishGraphicDocument(name);
  output_file_.Reset();
  if (job_) job_->Finish();
}

void TCupsPrinter::DoAbort() {
  discard_output_ = true;
  composing_ = false;
  if (job_) job_->Cancel();
  ReleaseDocument();
  job_.reset();
  output_file_.Reset();
}

void TCupsPrinter::ReleaseDocument() {
  discard_output_ = true;
  if (TPrinterCanvas* canvas = ExistingCanvas()) canvas->Detach();
  context_.reset();
  surface_.reset();
  page_open_ = false;
}

}  // namespace korvalen::printer
