/*
 * Cuts each laid-out page into a grid of tiles, finds the tiles that an area of the view meets,
 * and builds the draw request for each one. tilesForView asks the layout for the pages in a
 * vertical band and clips the view to each page's pixels. It then gets the tiles from TileGrid::of
 * and meeting, and turns each into a TileRequest carrying the layout's rotation and a scale for
 * each axis.
 */
#include "viewer/page_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace folio::viewer {

TileGrid TileGrid::of(int pageWidth, int pageHeight) {
    TileGrid g;
    // Sizes below 1 become 1, so the tile width is at least 1, the divisions below never divide by
    // zero, and every page has at least one tile.
    g.pageWidth = std::max(1, pageWidth);
    g.pageHeight = std::max(1, pageHeight);
    g.tileWidth = g.pageWidth <= kBandWidth ? g.pageWidth : kColumnWidth;
    g.tileHeight = kTileHeight;
    // Rounded-up division in 64 bits, so a size near INT_MAX cannot overflow; a page 3000 wide
    // gets (3000 + 1023) / 1024 = 3 columns.
    g.columns = static_cast<int>((static_cast<std::int64_t>(g.pageWidth) + g.tileWidth - 1) / g.tileWidth);
    g.rows = static_cast<int>((static_cast<std::int64_t>(g.pageHeight) + g.tileHeight - 1) / g.tileHeight);
    return g;
}

PixelRect TileGrid::rect(int column, int row) const {
    PixelRect r;
    r.left = column * tileWidth;
    r.top = row * tileHeight;
    // Cut at the page's edge: column 2 of that page spans 2048 to 3000, not 3072.
    r.right = std::min(pageWidth, r.left + tileWidth);
    r.bottom = std::min(pageHeight, r.top + tileHeight);
    return r;
}

std::vector<std::pair<int, int>> TileGrid::meeting(PixelRect area) const {
    std::vector<std::pair<int, int>> out;
    int left = std::max(0, area.left), top = std::max(0, area.top);
    int right = std::min(pageWidth, area.right), bottom = std::min(pageHeight, area.bottom);
    // An area that misses the page after clipping yields no tiles.
    if (left >= right || top >= bottom) return out;
    // Right and bottom are exclusive, hence the minus one: an area with bottom 256 meets row 0
    // only.
    for (int row = top / tileHeight; row <= (bottom - 1) / tileHeight; ++row)
        for (int column = left / tileWidth; column <= (right - 1) / tileWidth; ++column) out.emplace_back(column, row);
    return out;
}

TileRequest tileRequest(const PageLayout& layout, int index, int column, int row) {
    PixelRect p = layout.pageRect(index);
    PageSize size = layout.shownSize(index);
    TileRequest r;
    r.id = TileId{index, p.width(), p.height(), column, row, layout.rotation()};
    float ppp = layout.pixelsPerPoint();
    // The view's own scale whenever the page was laid out at it, so that a page is drawn
    // exactly as MuPDF draws it at that scale; else the scale that fills the laid-out size.
    auto scale = [ppp](int pixels, float points) {
        // Written as !(points > 0) so that a zero, negative or NaN size also falls back to the
        // view's scale.
        if (!(points > 0)) return ppp;
        double exact = static_cast<double>(points) * ppp;
        // For 612 points at 1.5 the exact size is 918; a page laid out at 918 pixels keeps 1.5,
        // while one capped to 600 gets 600 / 612.
        if (std::fabs(exact - pixels) <= 1.0) return ppp;
        return static_cast<float>(pixels / static_cast<double>(points));
    };
    r.scaleX = scale(p.width(), size.width);
    r.scaleY = scale(p.height(), size.height);
    return r;
}

std::vector<TileRequest> tilesForView(const PageLayout& layout, int scrollX, int scrollY, int viewWidth, int viewHeight,
                                      bool ahead) {
    std::vector<TileRequest> out;
    auto band = [&](std::int64_t top, std::int64_t height) {
        // The clamps keep top and height within int range before the casts below.
        top = std::clamp<std::int64_t>(top, 0, PageLayout::kMaxExtent + PageLayout::kMaxPageExtent);
        height = std::clamp<std::int64_t>(height, 0, PageLayout::kMaxExtent);
        if (height <= 0) return;
        auto [first, last] = layout.visiblePages(static_cast<int>(top), static_cast<int>(height));
        // The loop runs only when first is not negative.
        for (int i = first; first >= 0 && i <= last; ++i) {
            PixelRect p = layout.pageRect(i);
            PixelRect area;
            // The -1 lower bound lets an area wholly left of or above the page come out empty,
            // with right equal to left.
            area.left = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(scrollX) - p.left, -1, p.width()));
            area.right = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(scrollX) + viewWidth - p.left, -1, p.width()));
            area.top = static_cast<int>(std::clamp<std::int64_t>(top - p.top, -1, p.height()));
            area.bottom = static_cast<int>(std::clamp<std::int64_t>(top + height - p.top, -1, p.height()));
            for (auto [column, row] : TileGrid::of(p.width(), p.height()).meeting(area))
                out.push_back(tileRequest(layout, i, column, row));
        }
    };
    band(scrollY, viewHeight);
    if (ahead) {
        band(std::int64_t(scrollY) + viewHeight, viewHeight);
        // The band above is no taller than scrollY: at scrollY 300 with a view 800 high, it covers
        // 0 to 300.
        band(std::int64_t(scrollY) - viewHeight, std::min<std::int64_t>(viewHeight, scrollY));
    }
    return out;
}

}  // namespace folio::viewer
