#pragma once

#include "printer/cairo_handles.h"
#include "render/image/free_image_entry_points.h"
#include "render/image/free_object.h"

namespace korvalen::render {

// A bitmap the printer canvas draws: a cairo image surface owned by whoever made it.
using TBitmap = printer::CairoSurfacePtr;

// A cairo image surface with the pixels of `image`, in grey when asked and turned by `angle` degrees
// counter-clockwise. Images of 16 bits a channel or with a palette are converted to plain 8-bit colour
// first; transparent parts stay transparent, so they show the paper. Null when the library cannot convert
// the image. The pixels go straight into the surface, at the image's own size.
TBitmap MakeGuiBitmap(const FreeImageEntryPoints& api, FIBITMAP* image, int angle, bool grayscale);

// The same of the image a bitmap holds; null when it holds none.
TBitmap MakeGuiBitmap(const TFreeBitmap& image, int angle, bool grayscale);

}  // namespace korvalen::render
