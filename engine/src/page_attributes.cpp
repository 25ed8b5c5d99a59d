/*
 * Reads from qpdf's view of a document how each page is turned, whether it uses transparency, and
 * its size. ReadPageAttributes walks the pages in order and puts the questions to the small
 * helpers before it. An exception on one page empties the whole result.
 */
#include "page_attributes.h"

#include <cmath>
#include <exception>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace korvalen::engine {
namespace {

// The same normalisation as other PDFium-style engines: whole quarter turns, negative ones counted back.
int QuarterTurns(QPDFObjectHandle rotate) {
  if (!rotate.isNumber()) return 0;
  const double degrees = rotate.getNumericValue();
  // Tested before the cast, because converting a double that does not fit an int is undefined.
  if (!std::isfinite(degrees) || std::fabs(degrees) > 1e6) return 0;
  // Division drops partial turns: 450 gives 5 and then 1, 100 gives 1, and -90 gives -1, which the
  // next line makes 3.
  const int turns = static_cast<int>(degrees) / 90 % 4;
  return turns < 0 ? turns + 4 : turns;
}

bool IsTransparencyGroup(QPDFObjectHandle group) {
  return group.isDictionary() && group.getKey("/S").isNameAndEquals("/Transparency");
}

bool IsBelowOne(QPDFObjectHandle alpha) {
  return alpha.isNumber() && alpha.getNumericValue() < 1.0;
}

bool BlendsOtherThanNormally(QPDFObjectHandle blend) {
  if (blend.isNull()) return false;
  // An array of blend modes is not a name, so it counts as blending even if it lists only /Normal.
  return !(blend.isNameAndEquals("/Normal") || blend.isNameAndEquals("/Compatible"));
}

bool HasSoftMask(QPDFObjectHandle mask) {
  return !mask.isNull() && !mask.isNameAndEquals("/None");
}

// A graphics state of the page's resources that makes anything drawn with it transparent.
bool UsesTransparentGraphicsState(QPDFObjectHandle resources) {
  if (!resources.isDictionary()) return false;
  QPDFObjectHandle states = resources.getKey("/ExtGState");
  if (!states.isDictionary()) return false;
  for (auto& [name, state] : states.ditems()) {
    if (!state.isDictionary()) continue;
    if (IsBelowOne(state.getKey("/CA")) || IsBelowOne(state.getKey("/ca")) ||
        BlendsOtherThanNormally(state.getKey("/BM")) || HasSoftMask(state.getKey("/SMask")))
      return true;
  }
  return false;
}

}  // namespace

std::vector<PageAttributes> ReadPageAttributes(QPDF& structure) {
  std::vector<PageAttributes> attributes;
  try {
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(structure).getAllPages()) {
      PageAttributes& entry = attributes.emplace_back();
      entry.rotation = QuarterTurns(page.getAttribute("/Rotate", false));
      // /Group is read from the page itself, whereas getAttribute also finds /Rotate and
      // /Resources inherited from the page tree.
      entry.has_transparency = IsTransparencyGroup(page.getObjectHandle().getKey("/Group")) ||
                               UsesTransparentGraphicsState(page.getAttribute("/Resources", false));
      entry.size = PlainDisplaySize(page);
    }
  } catch (const std::exception&) {
    // A partial list would pass for a complete one.
    attributes.clear();
  }
  return attributes;
}

}  // namespace korvalen::engine
