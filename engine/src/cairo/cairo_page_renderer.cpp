#include "cairo/cairo_page_renderer.h"

#include <poppler.h>

#include <cmath>

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

// Keeps the caller's graphics state across the drawing.
class SavedState {
 public:
  explicit SavedState(cairo_t* context) : context_(context) { cairo_save(context_); }
  ~SavedState() { cairo_restore(context_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* context_;
};

// Maps the page, as poppler draws it (origin top left, y down, width x height), onto its display box turned
// by whole quarter turns clockwise. Exact matrices keep the output free of rounding noise.
cairo_matrix_t QuarterTurn(int turns, double width, double height) {
  cairo_matrix_t m;
  switch (turns) {
    case 1:
      cairo_matrix_init(&m, 0, 1, -1, 0, height, 0);
      break;
    case 2:
      cairo_matrix_init(&m, -1, 0, 0, -1, width, height);
      break;
    case 3:
      cairo_matrix_init(&m, 0, -1, 1, 0, 0, width);
      break;
    default:
      cairo_matrix_init_identity(&m);
  }
  return m;
}

void DrawContent(cairo_t* context, const CairoPage& page, int flags) {
  const bool annotations = (flags & FPDF_ANNOT) != 0;
  // Without annotations only the printing renderer can leave them out, so it serves the screen case too.
  if ((flags & FPDF_PRINTING) != 0 || !annotations) {
    poppler_page_render_for_printing_with_options(page.poppler(), context,
                                                  annotations ? POPPLER_PRINT_ALL : POPPLER_PRINT_DOCUMENT);
  } else {
    poppler_page_render(page.poppler(), context);
  }
}

// Grey without rasterising: the page is drawn into a group that is composited onto white through the
// luminosity blend, which keeps the white's zero saturation and takes the page's luminosity. PDF output keeps
// it as a form with the /Luminosity blend mode, so text and paths stay vector.
void DrawInGray(cairo_t* context, const CairoPage& page, int flags) {
  cairo_set_source_rgb(context, 1, 1, 1);
  cairo_paint(context);
  cairo_push_group(context);
  DrawContent(context, page, flags);
  cairo_pop_group_to_source(context);
  cairo_set_operator(context, CAIRO_OPERATOR_HSL_LUMINOSITY);
  cairo_paint(context);
}

bool Positive(double value) {
  return std::isfinite(value) && value > 0;
}

}  // namespace

void RenderPage(cairo_t* context, const CairoPage& page, const RenderRequest& request) {
  if (context == nullptr || cairo_status(context) != CAIRO_STATUS_SUCCESS) return;
  if (page.poppler() == nullptr) return;  // a page of a new document
  if (request.width <= 0 || request.height <= 0) return;
  const double width = page.Size().width;
  const double height = page.Size().height;
  if (!Positive(width) || !Positive(height)) return;
  const int turns = (request.rotate % 4 + 4) % 4;
  const bool sideways = turns % 2 == 1;
  const double scale_x = request.width / (sideways ? height : width);
  const double scale_y = request.height / (sideways ? width : height);
  // A scale that cairo cannot invert would put the caller's context into a permanent error state.
  if (!Positive(scale_x) || !Positive(scale_y) || scale_x < 1e-6 || scale_y < 1e-6) return;

  SavedState saved(context);
  cairo_translate(context, request.x, request.y);
  cairo_rectangle(context, 0, 0, request.width, request.height);
  cairo_clip(context);
  cairo_scale(context, scale_x, scale_y);
  const cairo_matrix_t turn = QuarterTurn(turns, width, height);
  cairo_transform(context, &turn);
  if ((request.flags & FPDF_GRAYSCALE) != 0) {
    DrawInGray(context, page, request.flags);
  } else {
    DrawContent(context, page, request.flags);
  }
}

}  // namespace korvalen::engine
