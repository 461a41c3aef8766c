#pragma once
// Pages are drawn in tiles at the size the layout gives them, and only the tiles in view
// (and a little ahead) are drawn: what a page costs in memory depends on the window, never on
// the page. A page up to kBandWidth pixels wide is cut into bands of its whole width (one
// drawing call per band keeps a normal page as fast as drawing it whole); a wider one into
// columns of kColumnWidth. A tile is at most kBandWidth x kTileHeight pixels (2 MiB).
#include <vector>

#include "viewer/page_layout.h"

namespace folio::viewer {

struct TileId {
    int page = 0;
    int pageWidth = 0, pageHeight = 0;  // the page's size in pixels, as laid out
    int column = 0, row = 0;
    int rotation = 0;    // the page turned clockwise by so many degrees
    bool night = false;  // drawn with its light and dark swapped (hues kept)
    bool operator==(const TileId&) const = default;
};

struct TileRequest {
    TileId id;
    // Pixels per point across and down. Equal, and the view's scale, unless the layout capped
    // the page's size (a page far taller than anything that can be shown).
    float scaleX = 1, scaleY = 1;
};

struct TileGrid {
    static constexpr int kBandWidth = 2048;
    static constexpr int kColumnWidth = 1024;
    static constexpr int kTileHeight = 256;

    int pageWidth = 0, pageHeight = 0;
    int tileWidth = 0, tileHeight = 0;
    int columns = 0, rows = 0;

    static TileGrid of(int pageWidth, int pageHeight);
    // The tile's place in the page's pixels (the last column and row may be narrower).
    PixelRect rect(int column, int row) const;
    // The tiles that meet `area` (page pixels), row by row; none when it misses the page.
    std::vector<std::pair<int, int>> meeting(PixelRect area) const;
};

// The tiles that show the view at (scrollX, scrollY) of the given size, the ones in view
// first; with `ahead`, then those of one view's height below and above it, for the next
// Page Down or Page Up.
std::vector<TileRequest> tilesForView(const PageLayout& layout, int scrollX, int scrollY, int viewWidth, int viewHeight,
                                      bool ahead);

// The request that draws one tile of page `index` as `layout` shows it.
TileRequest tileRequest(const PageLayout& layout, int index, int column, int row);

}  // namespace folio::viewer
