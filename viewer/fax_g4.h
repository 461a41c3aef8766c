#pragma once
// Two-colour pictures in CCITT Group 4 (ITU-T T.6), the compression PostScript Level 2
// decodes with its CCITTFaxDecode filter. Printing sends text and line art as image masks;
// G4 codes each row by how its edges moved from the row above, so a page of text takes a
// fraction of what run lengths of bytes take, and that is less to encode, to hand through
// the spooler and to send down the printer's cable.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace folio::viewer {

// Appends `height` rows of `width` pixels to `out` as G4 with its end-of-block mark, padded
// to a whole byte. Rows are `rowBytes` apart, the first pixel in the high bit; 1 is black
// (what a decoder with BlackIs1 true gives back as 1). Bits past `width` are ignored.
void appendFaxG4(std::vector<std::uint8_t>& out, const std::uint8_t* rows, std::size_t rowBytes, int width, int height);

}  // namespace folio::viewer
