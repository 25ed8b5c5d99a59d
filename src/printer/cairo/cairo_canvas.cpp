#include "printer/cairo/cairo_canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "printer/cairo/cairo_text_pieces.h"
#include "printer/printer.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {

PangoRectangle LogicalExtents(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return logical;
}

int ToPixels(std::int64_t pango_units) {
  const double pixels = std::round(static_cast<double>(pango_units) / PANGO_SCALE);
  return static_cast<int>(std::clamp(pixels, double{INT_MIN}, double{INT_MAX}));
}

}  // namespace

TCairoCanvas::TCairoCanvas(TPrinter* printer) : TPrinterCanvas(printer) {}

TCairoCanvas::~TCairoCanvas() = default;

void TCairoCanvas::Attach(cairo_t* context, double xdpi, double ydpi, double origin_x, double origin_y) {
  context_ = context;
  xdpi_ = xdpi > 0 ? xdpi : 72;
  ydpi_ = ydpi > 0 ? ydpi : 72;
  origin_x_ = origin_x;
  origin_y_ = origin_y;
  ResetState();
}

void TCairoCanvas::Detach() {
  if (layout_context_ == context_) {
    layout_.reset();
    layout_context_ = nullptr;
  }
  context_ = nullptr;
}

void TCairoCanvas::ResetState() {
  if (context_ == nullptr) return;
  cairo_reset_clip(context_);
  cairo_new_path(context_);
  ApplyTransform(context_);
  cairo_set_source_rgb(context_, 0, 0, 0);
  cairo_set_line_width(context_, 1);
}

void TCairoCanvas::ApplyTransform(cairo_t* context) const {
  cairo_identity_matrix(context);
  cairo_scale(context, 72.0 / xdpi_, 72.0 / ydpi_);
  cairo_translate(context, origin_x_, origin_y_);
}

void TCairoCanvas::SetSourceColor(cairo_t* context, TColor color) const {
  cairo_set_source_rgb(context, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                       ((color >> 16) & 0xFF) / 255.0);
}

void TCairoCanvas::Changing() {
  TPrinterCanvas::Changing();
  if (context_ == nullptr && OwningPrinter() != nullptr) OwningPrinter()->ProvideCanvasContext();
  if (context_ == nullptr) throw EPrinter("Printer canvas has no device context");
}

cairo_t* TCairoCanvas::Handle() {
  TPrinter* printer = OwningPrinter();
  if (context_ == nullptr && printer != nullptr && printer->Printing()) printer->ProvideCanvasContext();
  return context_;
}

cairo_t* TCairoCanvas::MeasuringContext() {
  if (context_ != nullptr) return context_;
  if (!measuring_context_) {
    measuring_surface_.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    measuring_context_.reset(cairo_create(measuring_surface_.get()));
  }
  ApplyTransform(measuring_context_.get());
  return measuring_context_.get();
}

PangoLayout* TCairoCanvas::Layout(cairo_t* context, std::string_view text) {
  if (layout_context_ != context || !layout_) {
    layout_.reset(pango_cairo_create_layout(context));
    layout_context_ = context;
    // Unhinted metrics scale linearly with the resolution, so a line measured before the job fits in it.
    const CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout_.get()), options.get());
    font_description_.reset();
    layout_text_valid_ = false;
  }
  PangoLayout* layout = layout_.get();
  pango_cairo_update_layout(context, layout);
  if (!font_description_ || !(described_font_ == Font())) {
    font_description_.reset(pango_font_description_new());
    pango_font_description_set_family(font_description_.get(), Font().Name.c_str());
    pango_font_description_set_size(font_description_.get(), Font().Size * PANGO_SCALE);
    pango_font_description_set_weight(font_description_.get(),
                                      Font().Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font_description_.get(),
                                     Font().Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, font_description_.get());
    const PangoAttrListPtr attributes(pango_attr_list_new());
    if (Font().Underline)
      pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (Font().StrikeOut) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attributes.get());
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), Font().PixelsPerInch);
    pango_layout_context_changed(layout);
    described_font_ = Font();
  }
  if (!layout_text_valid_ || layout_text_ != text) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    layout_text_.assign(text);
    layout_text_valid_ = true;
  }
  return layout;
}

double TCairoCanvas::EmPixels() const {
  return std::max(Font().Size, 0) * static_cast<double>(Font().PixelsPerInch) / 72;
}

// A piece of a longer text is laid out as part of one line: a paragraph separator in it starts no new line,
// which the pieces could not place where a layout of the whole text would, and which costs pango a pass
// over the text before it.
PangoLayout* TCairoCanvas::PieceLayout(cairo_t* context, std::string_view text, std::size_t at,
                                       std::size_t end) {
  PangoLayout* layout = Layout(context, text.substr(at, end - at));
  pango_layout_set_single_paragraph_mode(layout, end - at < text.size());
  return layout;
}

int TCairoCanvas::TextWidth(std::string_view text) {
  return TextWidthUpTo(text, INT_MAX);
}

// A long text measures the sum of its pieces (see cairo_text_pieces.h); none is narrower than nothing, so a
// sum above the limit is final.
int TCairoCanvas::TextWidthUpTo(std::string_view text, int limit) {
  const std::size_t piece_bytes = TextPieceBytes(EmPixels());
  std::int64_t width = 0;
  std::size_t at = 0;
  do {
    const std::size_t end = TextPieceEnd(text, at, piece_bytes);
    width += LogicalExtents(PieceLayout(MeasuringContext(), text, at, end)).width;
    at = end;
  } while (at < text.size() && ToPixels(width) <= limit);
  return ToPixels(width);
}

int TCairoCanvas::TextHeight(std::string_view text) {
  const std::size_t piece_bytes = TextPieceBytes(EmPixels());
  int height = 0;
  std::size_t at = 0;
  do {
    const std::size_t end = TextPieceEnd(text, at, piece_bytes);
    height = std::max(height, LogicalExtents(PieceLayout(MeasuringContext(), text, at, end)).height);
    at = end;
  } while (at < text.size());
  return ToPixels(height);
}

void TCairoCanvas::ShowLayout(PangoLayout* layout, double x, double y) {
  cairo_save(context_);
  SetSourceColor(context_, Font().Color);
  cairo_move_to(context_, x, y);
  pango_cairo_show_layout(context_, layout);
  cairo_restore(context_);
}

// Of a long text only the pieces that can reach the clip area are drawn: what lies beyond the paper's edge
// cannot be seen, and a line of megabytes would otherwise cost gigabytes. The pieces before the area are
// measured to know where the rest begins; the first piece past it ends the drawing.
void TCairoCanvas::TextOut(int x, int y, std::string_view text) {
  Changing();
  const std::size_t piece_bytes = TextPieceBytes(EmPixels());
  if (text.size() <= piece_bytes) {
    ShowLayout(PieceLayout(context_, text, 0, text.size()), x, y);
    return;
  }
  double clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
  cairo_clip_extents(context_, &clip_left, &clip_top, &clip_right, &clip_bottom);
  const double reach = kMaxEmsPerByte * EmPixels();
  double left = x;
  for (std::size_t at = 0; at < text.size() && left <= clip_right + reach;) {
    const std::size_t end = TextPieceEnd(text, at, piece_bytes);
    PangoLayout* layout = PieceLayout(context_, text, at, end);
    const double width = static_cast<double>(LogicalExtents(layout).width) / PANGO_SCALE;
    if (left + width + reach >= clip_left) ShowLayout(layout, left, y);
    left += width;
    at = end;
  }
}

void TCairoCanvas::FillRect(const TRect& rect) {
  Changing();
  cairo_save(context_);
  SetSourceColor(context_, Brush().Color);
  cairo_rectangle(context_, rect.Left, rect.Top, rect.Width(), rect.Height());
  cairo_fill(context_);
  cairo_restore(context_);
}

void TCairoCanvas::Rectangle(const TRect& rect) {
  Changing();
  cairo_save(context_);
  const double inset = Pen().Width / 2.0;
  cairo_rectangle(context_, rect.Left + inset, rect.Top + inset, rect.Width() - Pen().Width,
                  rect.Height() - Pen().Width);
  SetSourceColor(context_, Brush().Color);
  cairo_fill_preserve(context_);
  SetSourceColor(context_, Pen().Color);
  cairo_set_line_width(context_, Pen().Width);
  cairo_stroke(context_);
  cairo_restore(context_);
}

void TCairoCanvas::MoveTo(int x, int y) {
  Changing();
  pen_x_ = x;
  pen_y_ = y;
}

void TCairoCanvas::LineTo(int x, int y) {
  Changing();
  cairo_save(context_);
  SetSourceColor(context_, Pen().Color);
  cairo_set_line_width(context_, Pen().Width);
  cairo_move_to(context_, pen_x_, pen_y_);
  cairo_line_to(context_, x, y);
  cairo_stroke(context_);
  cairo_restore(context_);
  pen_x_ = x;
  pen_y_ = y;
}

bool TCairoCanvas::KeepsCompressedImages() const {
  if (context_ == nullptr) return PlacesPages();
  return cairo_surface_get_type(cairo_get_target(context_)) == CAIRO_SURFACE_TYPE_PDF;
}

bool TCairoCanvas::PlacesPages() const {
  return OwningPrinter() != nullptr && OwningPrinter()->PlacesPages();
}

// Placing a page draws nothing here: it does not make the drawing context.
void TCairoCanvas::PlacePage(int page, const TRect& rect, int rotation) {
  TPrinterCanvas::Changing();
  if (!PlacesPages()) throw EPrinter("Printer cannot place pages in this document");
  const double x_points = 72.0 / xdpi_;
  const double y_points = 72.0 / ydpi_;
  TPlacedPage placed;
  placed.page = page;
  placed.left = (origin_x_ + rect.Left) * x_points;
  placed.top = (origin_y_ + rect.Top) * y_points;
  placed.width = rect.Width() * x_points;
  placed.height = rect.Height() * y_points;
  placed.rotation = (rotation % 4 + 4) % 4;
  OwningPrinter()->PlacePage(placed);
}

void TCairoCanvas::StretchDraw(const TRect& rect, cairo_surface_t* image) {
  Changing();
  if (image == nullptr || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return;
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  if (width <= 0 || height <= 0 || rect.Width() == 0 || rect.Height() == 0) return;
  cairo_save(context_);
  cairo_translate(context_, rect.Left, rect.Top);
  cairo_scale(context_, static_cast<double>(rect.Width()) / width,
              static_cast<double>(rect.Height()) / height);
  cairo_set_source_surface(context_, image, 0, 0);
  // Where cairo scales the pixels itself, the edges fade into the paper without padding. A PDF document
  // holds the image as it is and its reader scales it; there padding would make cairo copy the image and
  // lose the compressed data attached to it.
  if (!KeepsCompressedImages()) cairo_pattern_set_extend(cairo_get_source(context_), CAIRO_EXTEND_PAD);
  cairo_rectangle(context_, 0, 0, width, height);
  cairo_fill(context_);
  cairo_restore(context_);
}

void TCairoCanvas::StretchDraw(const TRect& rect, const TPixelImage& image) {
  if (!IsWhole(image)) return Changing();
  // cairo only reads the pixels, and its snapshot for the document copies them before the surface goes.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data()));
  const CairoSurfacePtr surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.width,
                                                                    image.height, image.width * 4));
  StretchDraw(rect, surface.get());
  cairo_surface_finish(surface.get());
}

TCairoCanvas& CairoCanvas(TPrinter& printer) {
  auto* canvas = dynamic_cast<TCairoCanvas*>(&printer.Canvas());
  if (canvas == nullptr) throw std::logic_error("The printer does not draw with cairo");
  return *canvas;
}

}  // namespace korvalen::printer
