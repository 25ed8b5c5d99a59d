#pragma once

#include <cairo.h>

#include "cairo/cairo_page.h"
#include "common/render_request.h"

namespace korvalen::engine {

// Draws the page as vector content straight onto the context, within the rectangle only; the context's
// state is restored afterwards. Requests that cannot be drawn (an empty rectangle, a context in an error
// state, a page without area) draw nothing rather than break the caller's context.
void RenderPage(cairo_t* context, const CairoPage& page, const RenderRequest& request);

}  // namespace korvalen::engine
