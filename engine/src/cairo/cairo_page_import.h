#pragma once

#include <memory>

#include "cairo/cairo_document.h"
#include "cairo/cairo_page_object.h"

namespace korvalen::engine {

// Makes page `index` of `source` a form XObject of `destination`: the page's own content stream and
// resources, not redrawn, clipped to its crop box and turned by its /Rotate so that it draws the page as
// displayed from (0, 0) to its displayed width and height. The source must stay open until the destination
// has been saved, since its streams are read then. Throws EngineFailure.
std::unique_ptr<FormXObject> NewFormFromPage(CairoDocument& destination, CairoDocument& source, int index);

}  // namespace korvalen::engine
