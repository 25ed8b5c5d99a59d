/*
 * Draws a page through poppler into a PDF held in memory, then has qpdf parse those bytes so that
 * the page can be used as structure. Failures in either step leave as EngineFailure with
 * FPDF_ERR_PAGE.
 */
#include "cairo/cairo_redrawn_page.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include <exception>
#include <memory>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <vector>

#include "common/engine_failure.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The closure is the string that collects the file; cairo calls this repeatedly as output becomes
// ready.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string DrawnDocument(const CairoPage& page, bool annotations) {
  if (page.poppler() == nullptr) throw EngineFailure{FPDF_ERR_PAGE};
  std::string bytes;
  // Declared after the bytes, so that on an early exit the surface is destroyed while the string
  // it writes to still exists.
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_pdf_surface_create_for_stream(&Append, &bytes, page.Size().width, page.Size().height));
  std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
  // The renderer draws the page as displayed, its /Rotate applied, from the top-left corner.
  poppler_page_render_for_printing_with_options(page.poppler(), context.get(),
                                                annotations ? POPPLER_PRINT_ALL : POPPLER_PRINT_DOCUMENT);
  cairo_show_page(context.get());
  context.reset();
  // Finishing writes out the rest of the file, so the bytes are complete only from here on, and
  // the status is checked afterwards to include errors of that last write.
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw EngineFailure{FPDF_ERR_PAGE};
  return bytes;
}

}  // namespace

std::unique_ptr<RedrawnPage> RedrawnPage::Draw(const CairoPage& page, bool annotations) {
  std::unique_ptr<RedrawnPage> redrawn(new RedrawnPage());
  // Stored in the object before parsing, because qpdf keeps reading from this buffer; it must not
  // change or move while the structure is in use.
  redrawn->bytes_ = DrawnDocument(page, annotations);
  try {
    redrawn->structure_.setSuppressWarnings(true);
    redrawn->structure_.processMemoryFile("redrawn page", redrawn->bytes_.data(), redrawn->bytes_.size());
  } catch (const std::exception&) {
    throw EngineFailure{FPDF_ERR_PAGE};
  }
  return redrawn;
}

QPDFPageObjectHelper RedrawnPage::StructurePage() {
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(structure_).getAllPages();
  if (pages.size() != 1) throw EngineFailure{FPDF_ERR_PAGE};
  return pages.front();
}

}  // namespace korvalen::engine
