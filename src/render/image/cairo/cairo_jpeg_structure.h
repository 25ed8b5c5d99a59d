#pragma once

#include <string_view>

namespace korvalen::render {

// Whether a JPEG file is whole as a decoder reads it, judged from its marker segments without decoding a
// sample: from the start of image, segment after segment with nothing between them, one Huffman-coded
// sequential or progressive frame of a size and components a decoder takes, each scan's header consistent
// with the frame and its quantisation and Huffman tables defined before it, coded data after each scan
// header, every component's DC coefficients in some scan, and the end of image after the last scan.
//
// Data passed on to a printer as it is must be such a file: one that is not prints blank or gets the job
// refused, where decoding it first at least reports that it cannot be decoded.
bool HasWholeJpegStructure(std::string_view bytes);

}  // namespace korvalen::render
