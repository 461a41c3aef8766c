/*
 * Works out where every page stands in the view and answers questions about it. Each setter ends
 * in relayout, which rebuilds the rows (the first page of each), each row's top and height, the
 * column width and the total size from the pages, zoom, DPI, mode and rotation. pageRect,
 * visiblePages, currentPage and scrollTopOf then only read those tables. The rotation helpers map
 * between document points and shown pixels, and the watermark helpers share no state with the
 * layout.
 */
#include "viewer/page_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "format/viewer_settings.h"

namespace folio::viewer {

void PageLayout::setZoom(float zoom) {
    // NaN compares unequal to itself and would pass through std::clamp unchanged, so it becomes
    // zoom 1 first.
    if (!(zoom == zoom)) zoom = 1.0f;  // NaN
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    relayout();
}

// Example: -90 % 360 is -90, plus 360 gives 270; 100 degrees becomes 100 / 90 * 90 = 90.
int normalRotation(int degrees) { return ((degrees % 360) + 360) % 360 / 90 * 90; }

PageSize turned(PageSize size, int rotation) {
    return normalRotation(rotation) % 180 == 0 ? size : PageSize{size.height, size.width};
}

// A clockwise quarter turn brings the page's bottom-left corner to the shown top-left, so at 90
// the point (0, height) maps to (0, 0).
ViewPoint pointToShown(PageSize size, int rotation, float ppp, double x, double y) {
    switch (normalRotation(rotation)) {
    case 90: return {(size.height - y) * ppp, x * ppp};
    case 180: return {(size.width - x) * ppp, (size.height - y) * ppp};
    case 270: return {y * ppp, (size.width - x) * ppp};
    default: return {x * ppp, y * ppp};
    }
}

// Undoes pointToShown for the same size, rotation and scale; a zero, negative or NaN scale returns
// the origin instead of dividing by it.
ViewPoint shownToPoint(PageSize size, int rotation, float ppp, double x, double y) {
    if (!(ppp > 0)) return {};
    const double u = x / ppp, v = y / ppp;
    switch (normalRotation(rotation)) {
    case 90: return {v, size.height - u};
    case 180: return {size.width - u, size.height - v};
    case 270: return {size.width - v, u};
    default: return {u, v};
    }
}

// Example: widest page 612 points at 96 DPI, one column, gap 8, view 1000: the column is 1000 - 16
// = 984 pixels, and 984 / 816 gives about 1.206. With no pages, or a view no wider than the gaps,
// the current zoom stays.
float PageLayout::fitWidthZoom(int viewWidth) const {
    float widest = 0;
    for (int i = 0; i < pageCount(); ++i) widest = std::max(widest, shownSize(i).width);
    const int columns = twoUp() ? 2 : 1;
    const int gaps = (columns + 1) * gap_;
    if (widest <= 0 || viewWidth <= gaps) return zoom_;
    // Whole pixels a column: two pages rounded up by half a pixel each would make the row a
    // pixel wider than the view, and bring a horizontal scroll bar.
    const int column = (viewWidth - gaps) / columns;
    return std::clamp(column / (widest * pixelsPerInch_ / 72.0f), kMinZoom, kMaxZoom);
}

// The smaller of the width and height fits wins, so the widest and the tallest page both fit.
// Vertically only the gaps above and below a single row count.
float PageLayout::fitPageZoom(int viewWidth, int viewHeight) const {
    float widest = 0, tallest = 0;
    for (int i = 0; i < pageCount(); ++i) {
        widest = std::max(widest, shownSize(i).width);
        tallest = std::max(tallest, shownSize(i).height);
    }
    const int columns = twoUp() ? 2 : 1;
    const int gaps = (columns + 1) * gap_;
    if (widest <= 0 || tallest <= 0 || viewWidth <= gaps || viewHeight <= 2 * gap_) return zoom_;
    float byWidth = ((viewWidth - gaps) / columns) / (widest * pixelsPerInch_ / 72.0f);
    float byHeight = (viewHeight - 2 * gap_) / (tallest * pixelsPerInch_ / 72.0f);
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
}

// One step multiplies or divides by 1.25 (1 to 1.25 to 1.5625, or 1 to 0.8), always kept within
// the zoom limits.
float PageLayout::zoomedIn(float zoom) { return std::clamp(zoom * kZoomStep, kMinZoom, kMaxZoom); }
float PageLayout::zoomedOut(float zoom) { return std::clamp(zoom / kZoomStep, kMinZoom, kMaxZoom); }

namespace {

// A page's extent in pixels, between 1 and the largest extent a page is given. Computed in
// double: a page size from the document can be anything (huge, negative, not a number).
int pagePixels(float points, float pixelsPerPoint) {
    double pixels = static_cast<double>(points) * pixelsPerPoint;
    // Also catches NaN and negative sizes, which fail every comparison or fall below 1.
    if (!(pixels >= 1)) return 1;
    // Checked before the cast, which could not hold a larger double.
    if (pixels >= PageLayout::kMaxPageExtent) return PageLayout::kMaxPageExtent;
    return static_cast<int>(std::lround(pixels));
}

}  // namespace

// Facing puts pages 0 and 1 in row 0 and pages 2 and 3 in row 1. Book puts page 0 alone, then
// pages 1 and 2 in row 1. An out-of-range index takes the nearest end row.
int PageLayout::rowOf(int index) const {
    if (pages_.empty()) return 0;
    index = std::clamp(index, 0, pageCount() - 1);
    switch (mode_) {
    case PageMode::Facing: return index / 2;
    case PageMode::Book: return (index + 1) / 2;
    default: return index;
    }
}

// A row ends one page before the next row's first page, and the last row ends at the last page.
// Example: Book with 4 pages gives rowFirst_ {0, 1, 3}, so row 1 is (1, 2) and row 2 is (3, 3).
std::pair<int, int> PageLayout::rowPages(int row) const {
    if (row < 0 || row >= rowCount()) return {-1, -1};
    const std::size_t r = static_cast<std::size_t>(row);
    return {rowFirst_[r], r + 1 < rowFirst_.size() ? rowFirst_[r + 1] - 1 : pageCount() - 1};
}

void PageLayout::setShownPage(int index) {
    shownRow_ = rowOf(index);
    relayout();
}

void PageLayout::relayout() {
    const float ppp = pixelsPerPoint();
    rowFirst_.clear();
    for (int i = 0; i < pageCount(); ++i)
        if (rowOf(i) == rowCount()) rowFirst_.push_back(i);
    const std::size_t rows = rowFirst_.size();
    tops_.assign(rows, gap_);
    heights_.assign(rows, 0);
    // Clamped only once the rows are known, because a new page list or mode can leave fewer rows.
    shownRow_ = std::clamp(shownRow_, 0, std::max(0, rowCount() - 1));
    columnWidth_ = 0;
    for (int i = 0; i < pageCount(); ++i) {
        const PageSize s = shownSize(i);
        int& height = heights_[static_cast<std::size_t>(rowOf(i))];
        height = std::max(height, pagePixels(s.height, ppp));
        // In single page only the shown row's pages set the width, so a wide page elsewhere does
        // not widen the view.
        if (mode_ != PageMode::Single || rowOf(i) == shownRow_) columnWidth_ = std::max(columnWidth_, pagePixels(s.width, ppp));
    }
    // Rows that would reach past kMaxExtent are stacked at its end: the ones before it keep
    // their places, and no sum of positions can overflow.
    std::int64_t y = gap_;
    // Centres the shown row in a taller view but never less than a gap from the top. Example: view
    // 1000, row 800 gives a top of 100.
    if (mode_ == PageMode::Single && rows > 0)
        y = std::max<std::int64_t>(gap_, (static_cast<std::int64_t>(viewHeight_) - heights_[static_cast<std::size_t>(shownRow_)]) / 2);
    int bottom = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        // The other rows keep the gap as their top from assign and take no room.
        if (mode_ == PageMode::Single && static_cast<int>(r) != shownRow_) continue;
        tops_[r] = static_cast<int>(std::min<std::int64_t>(y, kMaxExtent));
        y += static_cast<std::int64_t>(heights_[r]) + gap_;
        bottom = std::max(bottom, tops_[r] + heights_[r]);
    }
    // Two columns need a gap at each side and one between them, which makes three.
    const int rowWidth = twoUp() ? 2 * columnWidth_ + 3 * gap_ : columnWidth_ + 2 * gap_;
    totalHeight_ = pages_.empty() ? 0 : bottom + gap_;
    totalWidth_ = pages_.empty() ? 0 : std::max(rowWidth, viewWidth_);
}

PixelRect PageLayout::pageRect(int index) const {
    PixelRect r;
    if (index < 0 || index >= pageCount()) return r;
    const float ppp = pixelsPerPoint();
    const PageSize s = shownSize(index);
    const int w = pagePixels(s.width, ppp), h = pagePixels(s.height, ppp);
    const int row = rowOf(index);
    if (twoUp()) {
        // The left page of a spread stands against the middle from the left, the right one
        // from the right; a book's cover stands on the right.
        const int middle = totalWidth_ / 2;
        // Facing puts even pages on the left; Book puts odd pages there, so the cover (page 0)
        // stands on the right.
        const bool left = mode_ == PageMode::Facing ? index % 2 == 0 : index % 2 == 1;
        // The two sides of the middle add up to exactly one gap even when it is odd. Example: with
        // a gap of 9, the left page ends at middle - 4 and the right page starts at middle + 5.
        r.left = left ? middle - gap_ / 2 - w : middle + gap_ - gap_ / 2;
    } else {
        // When the page is wider than the view, the centring stops at a gap from the left edge.
        r.left = std::max(gap_, (totalWidth_ - w) / 2);
    }
    // A page lower than its row's other page stands in the row's middle.
    r.top = tops_[static_cast<std::size_t>(row)] + (heights_[static_cast<std::size_t>(row)] - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

std::pair<int, int> PageLayout::visiblePages(int top, int height) const {
    if (pages_.empty() || height <= 0) return {-1, -1};
    const std::int64_t bottom = static_cast<std::int64_t>(top) + height;
    auto meets = [&](int r) {
        const std::size_t i = static_cast<std::size_t>(r);
        return tops_[i] < bottom && tops_[i] + heights_[i] > top;
    };
    // In single page the other rows are unplaced, so only the shown row is tested.
    if (mode_ == PageMode::Single) return meets(shownRow_) ? rowPages(shownRow_) : std::pair{-1, -1};
    // the first row whose bottom lies below the band's top
    auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
    // Outside single page the tops rise with the rows, so upper_bound works. The row before the
    // first top past `top` may still reach into the band, so the scan starts there.
    int i = std::max(0, static_cast<int>(first - tops_.begin()) - 1);
    while (i < rowCount() && tops_[static_cast<std::size_t>(i)] + heights_[static_cast<std::size_t>(i)] <= top) ++i;
    if (i >= rowCount() || !meets(i)) return {-1, -1};
    int last = i;
    while (last + 1 < rowCount() && tops_[static_cast<std::size_t>(last) + 1] < bottom) ++last;
    return {rowPages(i).first, rowPages(last).second};
}

int PageLayout::currentPage(int top, int height) const {
    if (pages_.empty()) return 0;
    if (mode_ == PageMode::Single) return rowPages(shownRow_).first;
    // Example: rows at tops 8 and 824, scroll top 0, view 900: the probe is 300, upper_bound finds
    // row 1, and the page shown is the first of row 0.
    std::int64_t probe = static_cast<std::int64_t>(top) + std::max(0, height) / 3;
    auto it = std::upper_bound(tops_.begin(), tops_.end(), probe);
    return rowPages(std::max(0, static_cast<int>(it - tops_.begin()) - 1)).first;
}

int PageLayout::scrollTopOf(int index) const {
    if (pages_.empty()) return 0;
    if (mode_ == PageMode::Single) return 0;
    // Scrolls so that the row's top sits one gap below the view's top edge.
    return tops_[static_cast<std::size_t>(rowOf(index))] - gap_;
}

WatermarkBox placeWatermark(WatermarkPlace place, int left, int top, int horizontal, int vertical,
                            int areaWidth, int areaHeight, int markWidth, int markHeight,
                            double randomX, double randomY) {
    // Room left beside the mark, never negative, so a mark larger than the area sits at its start.
    std::int64_t freeW = std::clamp<std::int64_t>(static_cast<std::int64_t>(areaWidth) - markWidth, 0, INT_MAX);
    std::int64_t freeH = std::clamp<std::int64_t>(static_cast<std::int64_t>(areaHeight) - markHeight, 0, INT_MAX);
    switch (place) {
    case WatermarkPlace::Relative:
        // 0, 1 and 2 mean start, middle and end. Example: 400 free pixels with horizontal 1 gives
        // 200. Both values are offsets inside the area; `left` and `top` are not used here.
        return {static_cast<int>(freeW * std::clamp(horizontal, 0, 2) / 2),
                static_cast<int>(freeH * std::clamp(vertical, 0, 2) / 2)};
    case WatermarkPlace::Random:
        return {static_cast<int>(freeW * std::clamp(randomX, 0.0, 1.0)),
                static_cast<int>(freeH * std::clamp(randomY, 0.0, 1.0))};
    case WatermarkPlace::Custom:
    default:
        // The given position is returned as it is, without clamping to the area.
        return {left, top};
    }
}

bool watermarkVisibleAt(bool periodic, int everySeconds, int hideAfterSeconds, std::int64_t elapsedMs) {
    if (!periodic || everySeconds <= 0 || hideAfterSeconds <= 0) return true;
    std::int64_t period = static_cast<std::int64_t>(everySeconds) * 1000;
    // The mark shows at the start of each period. Example: every 60 s and shown for 10 s, 65000 ms
    // falls 5000 ms into its period and is shown, while 75000 ms falls 15000 ms in and is not.
    return elapsedMs % period < static_cast<std::int64_t>(hideAfterSeconds) * 1000;
}

}  // namespace folio::viewer
