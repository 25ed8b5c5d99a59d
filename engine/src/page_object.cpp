/*
 * Combines a page object's matrix with a further one, which then acts after everything applied to
 * the object before.
 */
#include "page_object.h"

namespace korvalen::engine {

void PageObject::Transform(const std::array<double, 6>& after) {
  const auto [a1, b1, c1, d1, e1, f1] = matrix;
  const auto [a2, b2, c2, d2, e2, f2] = after;
  matrix = {a1 * a2 + b1 * c2, a1 * b2 + b1 * d2,      c1 * a2 + d1 * c2,
            c1 * b2 + d1 * d2, e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2};
}

}  // namespace korvalen::engine
