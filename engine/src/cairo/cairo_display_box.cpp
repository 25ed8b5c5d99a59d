/*
 * Works out what part of a page is shown, from the page dictionary as qpdf reads it. DisplayBox
 * replaces each unusable value with a fallback, so its result has a positive width and height
 * whatever the page holds. PlainDisplaySize takes the same boxes but gives up at the first
 * irregular value, leaving the answer to its caller. Both test an array with Readable before ToBox
 * touches its numbers.
 */
#include "cairo/cairo_display_box.h"

#include <algorithm>
#include <cmath>
#include <qpdf/QPDFObjectHandle.hh>

namespace korvalen::engine {
namespace {

constexpr Box kUsLetter{0, 0, 612, 792};

bool Readable(QPDFObjectHandle array) {
  if (!array.isArray() || array.getArrayNItems() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber() || !std::isfinite(item.getNumericValue())) return false;
  }
  return true;
}

// Expects an array that passed Readable. The corners may come in any order: [612 792 0 0] gives
// left 0, bottom 0, right 612, top 792.
Box ToBox(QPDFObjectHandle array) {
  const double x0 = array.getArrayItem(0).getNumericValue();
  const double y0 = array.getArrayItem(1).getNumericValue();
  const double x1 = array.getArrayItem(2).getNumericValue();
  const double y1 = array.getArrayItem(3).getNumericValue();
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

bool HasSize(const Box& box) {
  return box.Width() > 0 && box.Height() > 0;
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.bottom >= outer.bottom && inner.right <= outer.right &&
         inner.top <= outer.top;
}

}  // namespace

Box DisplayBox(QPDFPageObjectHelper& page) {
  QPDFObjectHandle media_array = page.getMediaBox();
  Box media = kUsLetter;
  if (Readable(media_array)) media = ToBox(media_array);
  if (!HasSize(media)) media = kUsLetter;
  QPDFObjectHandle crop_array = page.getCropBox();
  if (!Readable(crop_array)) return media;
  const Box crop = ToBox(crop_array);
  // On a 612 by 792 media box, a crop box of [-10 -10 300 900] is cut to 0, 0, 300, 792. Boxes
  // that do not meet give a negative width or height here, which HasSize turns down.
  const Box shown{std::max(crop.left, media.left), std::max(crop.bottom, media.bottom),
                  std::min(crop.right, media.right), std::min(crop.top, media.top)};
  return HasSize(shown) ? shown : media;
}

std::optional<PageSize> PlainDisplaySize(QPDFPageObjectHelper& page) {
  // The false asks qpdf not to copy a shared attribute into the page, so asking for the size
  // leaves the page as it was.
  if (!page.getAttribute("/UserUnit", false).isNull()) return std::nullopt;
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  long long degrees = 0;
  if (!rotate.isNull()) {
    if (!rotate.isInteger()) return std::nullopt;
    degrees = rotate.getIntValue();
    // Past what a 32-bit reader holds, readers part ways.
    if (degrees % 90 != 0 || degrees < -1'000'000 || degrees > 1'000'000) return std::nullopt;
  }
  QPDFObjectHandle media_array = page.getAttribute("/MediaBox", false);
  if (!Readable(media_array)) return std::nullopt;
  const Box media = ToBox(media_array);
  if (!HasSize(media)) return std::nullopt;
  Box shown = media;
  QPDFObjectHandle crop_array = page.getAttribute("/CropBox", false);
  if (!crop_array.isNull()) {
    if (!Readable(crop_array)) return std::nullopt;
    shown = ToBox(crop_array);
    if (!HasSize(shown) || !Inside(shown, media)) return std::nullopt;
  }
  // A negative turn counts too: -90 gives -1, whose remainder is -1 and not 0, so width and height
  // swap; 180 gives 2 and they stay.
  const bool sideways = (degrees / 90) % 2 != 0;
  return PageSize{sideways ? shown.Height() : shown.Width(), sideways ? shown.Width() : shown.Height()};
}

}  // namespace korvalen::engine
