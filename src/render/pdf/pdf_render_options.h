#pragma once

#include <initializer_list>

namespace korvalen::render {

// What a page is drawn for and how (the engine's render flags).
enum class PdfRenderOption : unsigned {
  kPrinting,
  kGrayscale,
  kAnnotations,
  kLcdOptimisedText,
  kNoNativeText,
  kNoCatch,
  kLimitedImageCache,
  kForceHalftone,
  kReverseByteOrder,
};

class PdfRenderOptions {
 public:
  constexpr PdfRenderOptions() = default;
  constexpr PdfRenderOptions(std::initializer_list<PdfRenderOption> options) {
    for (PdfRenderOption option : options) Add(option);
  }
  constexpr void Add(PdfRenderOption option) { bits_ |= 1U << static_cast<unsigned>(option); }
  constexpr bool Has(PdfRenderOption option) const { return (bits_ >> static_cast<unsigned>(option)) & 1U; }
  // The FPDF_ flags of FPDF_RenderPage.
  int EngineFlags() const;

 private:
  unsigned bits_ = 0;
};

}  // namespace korvalen::render
