#pragma once
// One page as the viewer draws it: read once into a display list (its drawing instructions,
// independent of scale), then drawn a tile at a time into pixels of the caller's. Plain C++
// over MuPDF; nothing here raises a MuPDF error or lets one pass over a caller's objects.
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/page_tiles.h"
#include "viewer/print_plan.h"

namespace folio::viewer {

// Reads page `index` into a display list and its bounds. False when the page cannot be read;
// `list` is set either way (maybe null; the caller drops it). `byLine`: text is recorded a
// line at a time, for a page drawn in many bands (printing).
bool readPage(fz_context* ctx, fz_document* doc, int index, fz_display_list** list, fz_rect* bounds, fz_cookie* cookie,
              bool byLine = false);

// Draws the part `rect` (page pixels) of a page's display list into `pixels` (opaque white,
// rect's size, 32-bit BGRA rows), at the request's scale and turn, at night with light and
// dark swapped. False when it could not be drawn.
bool drawInto(fz_context* ctx, fz_display_list* list, const fz_rect& bounds, const TileRequest& request, PixelRect rect,
              std::uint32_t* pixels, fz_cookie* cookie);

// Draws a display list through `ctm` (page space to the pixels' space, whose origin is the
// pixels' top-left) into `pixels` (opaque white, width x height, 32-bit BGRA rows): any
// scale, a turned page, one band of a printed page. False when it could not be drawn.
// A print plan's map as MuPDF's matrix.
inline fz_matrix matrixOf(const PageTransform& t) {
    return fz_matrix{static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                     static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f)};
}

bool drawWithMatrix(fz_context* ctx, fz_display_list* list, const fz_matrix& ctm, int width, int height,
                    std::uint32_t* pixels, fz_cookie* cookie, bool night = false);

}  // namespace folio::viewer
