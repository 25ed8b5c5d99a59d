#pragma once

#include "printer/cairo/cairo_handles.h"
#include "render/image/free_image_entry_points.h"
#include "render/image/free_object.h"

namespace korvalen::render {

// A bitmap the printer canvas draws: a cairo image surface owned by whoever made it.
using TBitmap = printer::CairoSurfacePtr;

// A cairo image surface with the pixels of `image` made printable (printable_image.h); transparent parts
// stay transparent, so they show the paper. Null when the library cannot convert the image. The pixels go
// straight into the surface, at the image's own size.
TBitmap MakeGuiBitmap(const FreeImageEntryPoints& api, FIBITMAP* image, int angle, bool grayscale);

// The same of the image a bitmap holds; null when it holds none.
TBitmap MakeGuiBitmap(const TFreeBitmap& image, int angle, bool grayscale);

}  // namespace korvalen::render
