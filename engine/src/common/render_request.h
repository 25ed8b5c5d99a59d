#pragma once

namespace korvalen::engine {

// Where and how FPDF_RenderPage draws a page: a rectangle of the device context in its units, quarter turns
// clockwise and FPDF_ render flags.
struct RenderRequest {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int rotate = 0;
  int flags = 0;
};

}  // namespace korvalen::engine
