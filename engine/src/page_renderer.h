#pragma once

#include <cairo.h>

#include "page.h"

namespace korvalen::engine {

// Where and how FPDF_RenderPage draws a page: a rectangle of the device context in its user units, quarter
// turns clockwise and FPDF_ render flags.
struct RenderRequest {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int rotate = 0;
  int flags = 0;
};

// Draws the page as vector content straight onto the context, within the rectangle only; the context's
// state is restored afterwards. Requests that cannot be drawn (an empty rectangle, a context in an error
// state, a page without area) draw nothing rather than break the caller's context.
void RenderPage(cairo_t* context, const Page& page, const RenderRequest& request);

}  // namespace korvalen::engine
