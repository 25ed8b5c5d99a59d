#pragma once

#include <windows.h>

#include "common/render_request.h"
#include "splash/splash_page.h"

namespace korvalen::engine {

// Rasterises the page at the rectangle's own resolution and copies it onto the context in bands of rows, so
// memory stays bounded however large the page is drawn. Requests that cannot be drawn (an empty
// rectangle, a page without area) draw nothing.
void RenderPage(HDC context, const SplashPage& page, const RenderRequest& request);

}  // namespace korvalen::engine
