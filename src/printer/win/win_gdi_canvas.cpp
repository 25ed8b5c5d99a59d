#include "printer/win/win_gdi_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <stdexcept>
#include <vector>

#include "platform/windows/windows_wide_text.h"
#include "printer/printer.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {

// Long texts are measured and drawn in pieces of this many UTF-16 units: GDI takes an int count, and a piece
// far outside the clip area is not drawn at all.
constexpr std::size_t kPieceUnits = 4096;

// A GDI object selected into a context for one operation, and the one it replaced put back.
class Selected {
 public:
  Selected(HDC context, HGDIOBJ object) : context_(context), previous_(::SelectObject(context, object)) {}
  ~Selected() { ::SelectObject(context_, previous_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC context_;
  HGDIOBJ previous_;
};

// The job files' colours are red + green * 256 + blue * 65536: the layout of a COLORREF.
COLORREF ColorOf(TColor color) {
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

// Pixels of an image are handed to GDI a band of rows at a time, at most this many: only one band's copy
// is held besides the image.
constexpr int kBandPixels = 1 << 18;

// GDI copies pixels without blending them: premultiplied colour laid on white paper.
uint32_t OnPaper(uint32_t pixel) {
  const uint32_t paper = 0xFF - (pixel >> 24);
  const auto channel = [&](int shift) {
    return std::min<uint32_t>(((pixel >> shift) & 0xFF) + paper, 0xFF) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

RECT RectOf(const TRect& rect) {
  return RECT{rect.Left, rect.Top, rect.Right, rect.Bottom};
}

}  // namespace

TGdiCanvas::TGdiCanvas(TPrinter* printer) : TPrinterCanvas(printer) {}

TGdiCanvas::~TGdiCanvas() = default;

void TGdiCanvas::Attach(HDC context) {
  context_ = context;
  ResetState();
}

void TGdiCanvas::ResetState() {
  if (context_ == nullptr) return;
  ::SetMapMode(context_, MM_TEXT);
  ::SelectClipRgn(context_, nullptr);
  ::SetBkMode(context_, TRANSPARENT);
  ::SetTextAlign(context_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
}

void TGdiCanvas::Changing() {
  TPrinterCanvas::Changing();
  if (context_ == nullptr && OwningPrinter() != nullptr) OwningPrinter()->ProvideCanvasContext();
  if (context_ == nullptr) throw EPrinter("Printer canvas has no device context");
}

HDC TGdiCanvas::DrawingContext() {
  Changing();
  return context_;
}

HDC TGdiCanvas::MeasuringContext() {
  if (context_ != nullptr) return context_;
  if (!measuring_context_) measuring_context_.reset(::CreateCompatibleDC(nullptr));
  return measuring_context_.get();
}

HFONT TGdiCanvas::CurrentFont() {
  const TFont& font = Font();
  if (font_ && made_font_ == font) return font_.get();
  LOGFONTW description{};
  description.lfHeight = -static_cast<LONG>(std::lround(std::max(font.Size, 0) * font.PixelsPerInch / 72.0));
  description.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  description.lfItalic = font.Italic;
  description.lfUnderline = font.Underline;
  description.lfStrikeOut = font.StrikeOut;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = DEFAULT_QUALITY;
  const std::wstring name = platform::Widen(font.Name).substr(0, LF_FACESIZE - 1);
  std::wmemcpy(description.lfFaceName, name.c_str(), name.size() + 1);
  font_.reset(::CreateFontIndirectW(&description));
  made_font_ = font;
  return font_.get();
}

int TGdiCanvas::MeasureUpTo(std::string_view text, int limit) {
  const HDC context = MeasuringContext();
  const Selected font(context, CurrentFont());
  const std::wstring wide = platform::Widen(text);
  long long width = 0;
  for (std::size_t at = 0; at < wide.size() && width <= limit; at += kPieceUnits) {
    SIZE size{};
    const auto count = static_cast<int>(std::min(kPieceUnits, wide.size() - at));
    if (::GetTextExtentPoint32W(context, wide.data() + at, count, &size)) width += size.cx;
  }
  return static_cast<int>(std::min<long long>(width, INT32_MAX));
}

int TGdiCanvas::TextWidth(std::string_view text) {
  return MeasureUpTo(text, INT32_MAX);
}

int TGdiCanvas::TextWidthUpTo(std::string_view text, int limit) {
  return MeasureUpTo(text, limit);
}

int TGdiCanvas::TextHeight(std::string_view text) {
  (void)text;  // a line's height is the font's, whatever its letters
  const HDC context = MeasuringContext();
  const Selected font(context, CurrentFont());
  TEXTMETRICW metrics{};
  return ::GetTextMetricsW(context, &metrics) ? metrics.tmHeight : 0;
}

void TGdiCanvas::TextOut(int x, int y, std::string_view text) {
  Changing();
  const Selected font(context_, CurrentFont());
  ::SetTextColor(context_, ColorOf(Font().Color));
  RECT clip{};
  const bool clipped = ::GetClipBox(context_, &clip) != ERROR;
  const std::wstring wide = platform::Widen(text);
  for (std::size_t at = 0; at < wide.size(); at += kPieceUnits) {
    if (clipped && x > clip.right) break;
    const auto count = static_cast<int>(std::min(kPieceUnits, wide.size() - at));
    ::TextOutW(context_, x, y, wide.data() + at, count);
    SIZE size{};
    if (::GetTextExtentPoint32W(context_, wide.data() + at, count, &size)) x += size.cx;
  }
}

void TGdiCanvas::FillRect(const TRect& rect) {
  Changing();
  const GdiObjectPtr brush(::CreateSolidBrush(ColorOf(Brush().Color)));
  const RECT area = RectOf(rect);
  ::FillRect(context_, &area, static_cast<HBRUSH>(brush.get()));
}

// The border lies inside the rectangle, as wide as the pen.
void TGdiCanvas::Rectangle(const TRect& rect) {
  Changing();
  const GdiObjectPtr pen(::CreatePen(PS_INSIDEFRAME, std::max(Pen().Width, 1), ColorOf(Pen().Color)));
  const GdiObjectPtr brush(::CreateSolidBrush(ColorOf(Brush().Color)));
  const Selected with_pen(context_, pen.get());
  const Selected with_brush(context_, brush.get());
  ::Rectangle(context_, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TGdiCanvas::MoveTo(int x, int y) {
  Changing();
  pen_x_ = x;
  pen_y_ = y;
}

void TGdiCanvas::LineTo(int x, int y) {
  Changing();
  const GdiObjectPtr pen(::CreatePen(PS_SOLID, std::max(Pen().Width, 1), ColorOf(Pen().Color)));
  const Selected with_pen(context_, pen.get());
  ::MoveToEx(context_, pen_x_, pen_y_, nullptr);
  ::LineTo(context_, x, y);
  pen_x_ = x;
  pen_y_ = y;
}

// Each band is drawn on its share of the rectangle; the shares meet where the rounding of the one ends the
// other, so no line of the page is left out or drawn twice.
void TGdiCanvas::StretchDraw(const TRect& rect, const TPixelImage& image) {
  Changing();
  if (!IsWhole(image) || rect.Width() == 0 || rect.Height() == 0) return;
  ::SetStretchBltMode(context_, HALFTONE);
  ::SetBrushOrgEx(context_, 0, 0, nullptr);
  const auto width = static_cast<std::size_t>(image.width);
  const int band_rows = std::max(1, kBandPixels / image.width);
  std::vector<uint32_t> band;
  for (int top = 0; top < image.height; top += band_rows) {
    const int rows = std::min(band_rows, image.height - top);
    const auto first =
        image.pixels.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(top));
    band.assign(first, first + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(rows)));
    std::transform(band.begin(), band.end(), band.begin(), OnPaper);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -rows;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int y = rect.Top + ::MulDiv(rect.Height(), top, image.height);
    const int bottom = rect.Top + ::MulDiv(rect.Height(), top + rows, image.height);
    ::StretchDIBits(context_, rect.Left, y, rect.Width(), bottom - y, 0, 0, image.width, rows, band.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
  }
}

TGdiCanvas& GdiCanvas(TPrinter& printer) {
  auto* canvas = dynamic_cast<TGdiCanvas*>(&printer.Canvas());
  if (canvas == nullptr) throw std::logic_error("The printer does not draw with GDI");
  return *canvas;
}

}  // namespace korvalen::printer
