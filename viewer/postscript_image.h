#pragma once
// The inked parts of a drawn band as PostScript, for a PostScript printer's driver to pass
// through as they are. A driver given GDI bitmaps converts, compresses and encodes every
// pixel itself, slowly (Wine's spends four times MuPDF's drawing on it); handed the
// encoded image it only copies bytes to the spooler.
//
// The PostScript is Level 2 (what every PostScript printer reads): masks in CCITT G4, other
// images run-length compressed, all ASCII85 encoded so that it survives a 7-bit channel. It assumes the coordinate system
// a PostScript driver's passthrough runs in: the device's pixels from the printable area's
// top-left corner, y down, as GDI's own drawing on that page.
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/print_plan.h"

namespace folio::viewer {

// PostScript's RunLengthDecode format, EOD byte included, appended to `out`.
void appendRunLength(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size);

// ASCII85 with PostScript's "~>" end, in lines of at most 80 characters, appended to `out`.
void appendAscii85(std::string& out, const std::uint8_t* data, std::size_t size);

// A row of `width` 32-bit BGRA pixels as bits, the first pixel in the high bit of out[0]:
// 1 where the pixel has the colour `ink` (0xRRGGBB).
void packInkBits(const std::uint32_t* row, int width, std::uint32_t ink, std::uint8_t* out);

// The same for each of `count` inks (at most kMaxInks) at once: out[i] gets ink i's bits.
void packInkPlanes(const std::uint32_t* row, int width, const std::uint32_t* inks, std::size_t count,
                   std::uint8_t* const* out);

// Appends the PostScript that paints `part` of a band (`bandWidth` 32-bit BGRA pixels a
// row, as inkedParts() read it) whose top-left pixel goes to (x, y): a part of few inks as
// an image mask for each, others as 8-bit grey or 24-bit RGB. The graphics
// state is saved and restored around it.
struct ImageScratch {  // working memory kept between calls
    std::vector<std::uint8_t> samples, packed;
};
void appendInkedPart(std::string& out, const std::uint32_t* pixels, int bandWidth, const InkedPart& part, int x, int y,
                     ImageScratch& scratch);

}  // namespace folio::viewer
