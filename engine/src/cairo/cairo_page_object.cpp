/*
 * Changes to an object before it is placed: each setter checks its arguments first and returns
 * false with the object untouched when it refuses them, while Transform accepts any matrix.
 */
#include "cairo/cairo_page_object.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

constexpr std::array<std::string_view, 16> kBlendModes = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};

}  // namespace

void PageObject::Transform(const std::array<double, 6>& after) {
  // Both matrices are copied before the result is written. Moving by (10, 0) and then scaling by 2
  // gives e = 10 * 2 = 20: the later scale also stretches the earlier move.
  const auto [a1, b1, c1, d1, e1, f1] = matrix;
  const auto [a2, b2, c2, d2, e2, f2] = after;
  matrix = {a1 * a2 + b1 * c2, a1 * b2 + b1 * d2,      c1 * a2 + d1 * c2,
            c1 * b2 + d1 * d2, e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2};
}

bool PageObject::SetBlendMode(const std::string& name) {
  // The match is exact, case included, so "multiply" is refused.
  if (std::find(kBlendModes.begin(), kBlendModes.end(), name) == kBlendModes.end()) return false;
  blend_mode = name;
  return true;
}

bool PageObject::SetFillColor(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
  if (red > 255 || green > 255 || blue > 255 || alpha != 255) return false;
  // 51 becomes 0.2.
  fill = {red / 255.0, green / 255.0, blue / 255.0};
  return true;
}

bool PageObject::SetDrawMode(int fill_mode, bool stroke) {
  if (!rectangle || stroke || fill_mode < FPDF_FILLMODE_NONE || fill_mode > FPDF_FILLMODE_WINDING)
    return false;
  filled = fill_mode != FPDF_FILLMODE_NONE;
  return true;
}

}  // namespace korvalen::engine
