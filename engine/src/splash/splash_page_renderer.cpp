#include "splash/splash_page_renderer.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "splash/splash_document.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

// The pixels of one band: 16 MB of 32-bit pixels.
constexpr int kBandPixels = 4 << 20;

bool Positive(double value) {
  return std::isfinite(value) && value > 0;
}

bool ShowNoAnnotation(Annot*, void*) {
  return false;
}

// The luminosity of each pixel in all three channels: the greys a grey print of the page shows, weighted as
// the Linux engine's luminosity blend weighs them.
void ToGrey(SplashBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    unsigned char* pixel = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
    for (int x = 0; x < bitmap.getWidth(); ++x, pixel += 4) {
      const auto grey =
          static_cast<unsigned char>((30 * pixel[2] + 59 * pixel[1] + 11 * pixel[0] + 50) / 100);
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
}

// Copies the band pixel for pixel; the band's bitmap is 32-bit blue-green-red rows from the top, which is a
// top-down DIB as it stands.
void CopyBand(HDC context, int x, int y, int width, int rows, SplashBitmap& band) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = band.getWidth();
  info.bmiHeader.biHeight = -band.getHeight();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int copied_width = std::min(width, band.getWidth());
  const int copied_rows = std::min(rows, band.getHeight());
  ::StretchDIBits(context, x, y, copied_width, copied_rows, 0, 0, copied_width, copied_rows,
                  band.getDataPtr(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

void RenderPage(HDC context, const SplashPage& page, const RenderRequest& request) {
  if (context == nullptr || request.width <= 0 || request.height <= 0) return;
  const double width = page.Size().width;
  const double height = page.Size().height;
  if (!Positive(width) || !Positive(height)) return;
  const int turns = (request.rotate % 4 + 4) % 4;
  const bool sideways = turns % 2 == 1;
  const double x_dpi = 72.0 * request.width / (sideways ? height : width);
  const double y_dpi = 72.0 * request.height / (sideways ? width : height);
  if (!Positive(x_dpi) || !Positive(y_dpi)) return;

  SplashColor paper{255, 255, 255, 255};
  SplashOutputDev output(splashModeXBGR8, 4, false, paper);
  output.setFontAntialias(true);
  output.setVectorAntialias(true);
  PDFDoc& document = page.document().poppler();
  output.startDoc(&document);
  const bool printing = (request.flags & FPDF_PRINTING) != 0;
  const bool annotations = (request.flags & FPDF_ANNOT) != 0;
  const int band_rows = std::max(1, kBandPixels / request.width);
  for (int top = 0; top < request.height; top += band_rows) {
    const int rows = std::min(band_rows, request.height - top);
    // The turn is added to the page's own /Rotate, as the request's turn is.
    document.displayPageSlice(&output, page.index() + 1, x_dpi, y_dpi, turns * 90, false, true, printing, 0,
                              top, request.width, rows, nullptr, nullptr,
                              annotations ? nullptr : &ShowNoAnnotation, nullptr);
    SplashBitmap* band = output.getBitmap();
    if (band == nullptr || band->getDataPtr() == nullptr) return;
    if ((request.flags & FPDF_GRAYSCALE) != 0) ToGrey(*band);
    CopyBand(context, request.x, request.y + top, request.width, rows, *band);
  }
}

}  // namespace korvalen::engine
