#include "render/page_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalen::render {
namespace {

constexpr double kPointsPerInch = 72.0;

int Centred(int area, int size) {
  return RoundHalfEven((static_cast<double>(area) - size) * 0.5);
}

}  // namespace

int RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double limit = std::numeric_limits<int>::max();
  if (value >= limit) return std::numeric_limits<int>::max();
  if (value <= -limit) return -std::numeric_limits<int>::max();
  // Ties go to the even neighbour whatever rounding mode the process runs in.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) return static_cast<int>(floor + 1);
  return static_cast<int>(floor);
}

PagePlacement PlacePage(const PlacementInput& input) {
  PagePlacement placement;
  const bool auto_turn = input.auto_rotate && input.rotation == 0;
  bool turned_by_auto = false;
  bool turned_axes = false;
  if (auto_turn) {
    turned_by_auto = input.page_width > input.page_height;
    turned_axes = turned_by_auto;
    placement.rotation = turned_by_auto ? 3 : 0;
  } else {
    placement.rotation = input.rotation;
    turned_axes = input.rotation % 2 != 0;
  }
  const double across = turned_axes ? input.page_height : input.page_width;
  const double down = turned_axes ? input.page_width : input.page_height;
  const double natural_width = across / kPointsPerInch * input.xdpi;
  const double natural_height = down / kPointsPerInch * input.ydpi;

  if (input.fit && input.custom_width == 0) {
    const double scale = std::min(input.area_width / natural_width, input.area_height / natural_height);
    placement.width = RoundHalfEven(natural_width * scale);
    placement.height = RoundHalfEven(natural_height * scale);
    placement.x = Centred(input.area_width, placement.width);
    placement.y = Centred(input.area_height, placement.height);
    return placement;
  }
  if (input.custom_width > 0) {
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

}  // namespace korvalen::render
