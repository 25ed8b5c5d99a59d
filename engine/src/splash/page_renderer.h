#pragma once

#include <windows.h>

#include "page.h"

namespace korvalen::engine {

// Where and how FPDF_RenderPage draws a page: a rectangle of the device context in device pixels, quarter
// turns clockwise and FPDF_ render flags.
struct RenderRequest {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int rotate = 0;
  int flags = 0;
};

// Rasterises the page at the rectangle's own resolution and copies it onto the context in bands of rows, so
// memory stays bounded however large the page is drawn. Requests that cannot be drawn (an empty
// rectangle, a page without area) draw nothing.
void RenderPage(HDC context, const Page& page, const RenderRequest& request);

}  // namespace korvalen::engine
