/*
 * Computes the rectangle and quarter turn with which a page is drawn on the printable area.
 * PlacePage converts points to device pixels and PlaceImagePage starts from pixels; both get the
 * turn from TurnOf, swap the sides if needed and leave size and position to Place. Fitting applies
 * only without a custom size, and it centres whatever auto_center says.
 */
#include "render/page_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalen::render {
namespace {

constexpr double kPointsPerInch = 72.0;

// The result is negative when the page is larger than the area, so the overhang is shared by both
// sides: area 100 and size 105 give -2.
int Centred(int area, int size) {
  return RoundHalfEven((static_cast<double>(area) - size) * 0.5);
}

}  // namespace

int RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double limit = std::numeric_limits<int>::max();
  // Clamping comes before the casts because converting an out-of-range double to int is undefined.
  if (value >= limit) return std::numeric_limits<int>::max();
  if (value <= -limit) return -std::numeric_limits<int>::max();
  // Ties go to the even neighbour whatever rounding mode the process runs in.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  // 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3, which is odd, so the result is -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) return static_cast<int>(floor + 1);
  return static_cast<int>(floor);
}

namespace {

// The rectangle for a page whose natural size on the printer, after its turn, is natural_width x
// natural_height device pixels.
PagePlacement Place(const PlacementInput& input, double natural_width, double natural_height, int rotation,
                    bool turned_by_auto) {
  PagePlacement placement;
  placement.rotation = rotation;
  if (input.fit && input.custom_width == 0) {
    // The smaller ratio keeps the whole page inside, and small pages are enlarged. A 5100 x 6600
    // page on a 4800 x 6600 area becomes 4800 x 6212, placed at x 0, y 194.
    const double scale = std::min(input.area_width / natural_width, input.area_height / natural_height);
    placement.width = RoundHalfEven(natural_width * scale);
    placement.height = RoundHalfEven(natural_height * scale);
    placement.x = Centred(input.area_width, placement.width);
    placement.y = Centred(input.area_height, placement.height);
    return placement;
  }
  if (input.custom_width > 0) {
    // Custom sides are swapped only for an automatic turn; with an explicit rotation they are used
    // as given.
    placement.width = turned_by_auto ? input.custom_height : input.custom_width;
    placement.height = turned_by_auto ? input.custom_width : input.custom_height;
  } else {
    placement.width = RoundHalfEven(natural_width);
    placement.height = RoundHalfEven(natural_height);
  }
  if (input.auto_center) {
    placement.x = Centred(input.area_width, placement.width);
    placement.y = Centred(input.area_height, placement.height);
  }
  return placement;
}

struct Turn {
  int rotation = 0;
  bool turned_axes = false;
  bool turned_by_auto = false;
};

Turn TurnOf(const PlacementInput& input, bool landscape) {
  // An explicit rotation overrides auto-rotation. Landscape pages get three clockwise quarter
  // turns, and square ones count as portrait.
  if (input.auto_rotate && input.rotation == 0) return {landscape ? 3 : 0, landscape, landscape};
  return {input.rotation, input.rotation % 2 != 0, false};
}

}  // namespace

PagePlacement PlacePage(const PlacementInput& input) {
  const Turn turn = TurnOf(input, input.page_width > input.page_height);
  // The sides are swapped before scaling because each resolution belongs to a printer axis. An 842
  // x 595 point page auto-rotated at 600 dpi becomes 4958 x 7017 pixels.
  const double across = turn.turned_axes ? input.page_height : input.page_width;
  const double down = turn.turned_axes ? input.page_width : input.page_height;
  return Place(input, across / kPointsPerInch * input.xdpi, down / kPointsPerInch * input.ydpi, turn.rotation,
               turn.turned_by_auto);
}

PagePlacement PlaceImagePage(const PlacementInput& input, int natural_width, int natural_height) {
  const Turn turn = TurnOf(input, natural_width > natural_height);
  return Place(input, turn.turned_axes ? natural_height : natural_width,
               turn.turned_axes ? natural_width : natural_height, turn.rotation, turn.turned_by_auto);
}

}  // namespace korvalen::render
