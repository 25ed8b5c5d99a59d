#pragma once

#include <string_view>

namespace korvalen::render {

// The largest width and height that a GIF declares, for its logical screen and for any of its frames, read
// from the block structure without decoding a pixel. The image library cannot read a GIF's size without
// decoding it, so this is how a GIF is checked before it is. Blocks that run past the end of the data end
// the walk.
struct GifSize {
  unsigned width = 0;
  unsigned height = 0;
};
GifSize LargestGifFrame(std::string_view gif);

}  // namespace korvalen::render
