/*
 * Turns the option set of a page drawing into the single bit mask that the PDF engine takes, by
 * testing each row of a fixed table against the set.
 */
#include "render/pdf/pdf_render_options.h"

#include <utility>

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {

int PdfRenderOptions::EngineFlags() const {
  // An option without a row here never reaches the engine, so a new enumerator needs one.
  static constexpr std::pair<PdfRenderOption, int> kFlags[] = {
      {PdfRenderOption::kPrinting, FPDF_PRINTING},
      {PdfRenderOption::kGrayscale, FPDF_GRAYSCALE},
      {PdfRenderOption::kAnnotations, FPDF_ANNOT},
      {PdfRenderOption::kLcdOptimisedText, FPDF_LCD_TEXT},
      {PdfRenderOption::kNoNativeText, FPDF_NO_NATIVETEXT},
      {PdfRenderOption::kNoCatch, FPDF_NO_CATCH},
      {PdfRenderOption::kLimitedImageCache, FPDF_RENDER_LIMITEDIMAGECACHE},
      {PdfRenderOption::kForceHalftone, FPDF_RENDER_FORCEHALFTONE},
      {PdfRenderOption::kReverseByteOrder, FPDF_REVERSE_BYTE_ORDER},
  };
  int flags = 0;
  for (const auto& [option, flag] : kFlags)
    if (Has(option)) flags |= flag;
  return flags;
}

}  // namespace korvalen::render
