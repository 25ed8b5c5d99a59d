#pragma once

#include "render/image/free_image_entry_points.h"
#include "render/image/free_object.h"

namespace korvalen::render {

// A cairo image surface with the pixels of `image`, in grey when asked and turned by `angle` degrees
// counter-clockwise. Images of 16 bits a channel or with a palette are converted to plain 8-bit colour
// first; transparent parts stay transparent, so they show the paper. Null when the library cannot convert
// the image. The pixels go straight into the surface, at the image's own size.
TBitmap MakeGuiBitmap(const FreeImageEntryPoints& api, FIBITMAP* image, int angle, bool grayscale);

}  // namespace korvalen::render
