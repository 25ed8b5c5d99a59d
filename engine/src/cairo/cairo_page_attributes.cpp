#include "cairo/cairo_page_attributes.h"

#include <exception>
#include <limits>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace korvalen::engine {
namespace {

// The turn a viewer shows: only a whole number that fits an int counts, brought into 0 to 359 degrees,
// and only 90, 180 and 270 turn the page; anything else (90.0, 135, 270.5) leaves it upright. The sheet's
// size comes from the renderer, which reads /Rotate this way, so the import must turn by the same rule or
// the turned page is clipped into a box of the other aspect.
int QuarterTurns(QPDFObjectHandle rotate) {
  if (!rotate.isInteger()) return 0;
  const long long value = rotate.getIntValue();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
  const long long degrees = (value % 360 + 360) % 360;
  return degrees % 90 == 0 ? static_cast<int>(degrees / 90) : 0;
}

bool IsTransparencyGroup(QPDFObjectHandle group) {
  return group.isDictionary() && group.getKey("/S").isNameAndEquals("/Transparency");
}

bool IsBelowOne(QPDFObjectHandle alpha) {
  return alpha.isNumber() && alpha.getNumericValue() < 1.0;
}

bool BlendsOtherThanNormally(QPDFObjectHandle blend) {
  if (blend.isNull()) return false;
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

// Reads the dictionaries of the page's content streams, which is where a stream whose length is wrong is
// found and repaired.
void ReadContentStreams(QPDFPageObjectHelper& page) {
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  if (contents.isStream()) {
    contents.getDict();
  } else if (contents.isArray()) {
    for (QPDFObjectHandle item : contents.aitems())
      if (item.isStream()) item.getDict();
  }
}

}  // namespace

std::vector<PageAttributes> ReadPageAttributes(QPDF& structure) {
  std::vector<PageAttributes> attributes;
  try {
    // A warning is a repair, which the renderer may have made otherwise: before the pages are known it
    // concerns them all, later the page being read.
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(structure).getAllPages();
    const bool document_trusted = structure.numWarnings() == 0;
    for (const QPDFPageObjectHelper& listed : pages) {
      QPDFPageObjectHelper page = listed;
      const size_t warnings = structure.numWarnings();
      PageAttributes& entry = attributes.emplace_back();
      entry.rotation = QuarterTurns(page.getAttribute("/Rotate", false));
      entry.has_transparency = IsTransparencyGroup(page.getObjectHandle().getKey("/Group")) ||
                               UsesTransparentGraphicsState(page.getAttribute("/Resources", false));
      entry.size = PlainDisplaySize(page);
      ReadContentStreams(page);
      entry.structure_trusted = document_trusted && structure.numWarnings() == warnings;
    }
  } catch (const std::exception&) {
    attributes.clear();
  }
  return attributes;
}

}  // namespace korvalen::engine
