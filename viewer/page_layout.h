#pragma once
// Where pages stand in the view, in device pixels at the current zoom (zoom 1 shows a page at
// its size on paper: a point is dpi/72 pixels, 96/72 on a screen of 100 %). Pages stand in rows stacked top to bottom
// with a gap between them: one page a row (continuous and single page), or two side by side
// (facing pages; as a book, the cover alone on the right). Single page shows one row at a
// time: the layout then holds that row only. Every page may be turned by a quarter turn.
#include <cstdint>
#include <utility>
#include <vector>

#include "format/viewer_settings.h"
#include "viewer/ui_scale.h"

namespace folio::viewer {

struct PageSize {
    float width = 612;   // points
    float height = 792;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

enum class PageMode { Continuous, Single, Facing, Book };

// A page turned clockwise by 0, 90, 180 or 270 degrees; anything else is taken modulo a
// whole turn and rounded down to a quarter.
int normalRotation(int degrees);
// The size of a page as shown when turned.
PageSize turned(PageSize size, int rotation);

// Pixels from the top-left of a page as shown (turned, at `ppp` pixels per point) of a point
// in points from the top-left of the page as the document has it, and back.
struct ViewPoint {
    double x = 0, y = 0;
};
ViewPoint pointToShown(PageSize size, int rotation, float ppp, double x, double y);
ViewPoint shownToPoint(PageSize size, int rotation, float ppp, double x, double y);

class PageLayout {
public:
    static constexpr int kGap = 8;  // between pages and around them, in 96-DPI pixels
    int gap() const { return gap_; }  // at the layout's DPI
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 8.0f;
    static constexpr float kZoomStep = 1.25f;
    // The largest width or height a page is given, in pixels (over 4 km at 96 pixels per
    // inch, far more than can be drawn), and the position past which further pages are
    // stacked: every position, and a position plus a page or a view, fits an int.
    static constexpr int kMaxPageExtent = 1 << 24;
    static constexpr int kMaxExtent = 1 << 29;

    void setPages(std::vector<PageSize> pages) { pages_ = std::move(pages); relayout(); }
    void setZoom(float zoom);
    void setViewWidth(int width) { viewWidth_ = width; relayout(); }
    // Single page: a page lower than the view stands in its middle.
    void setViewHeight(int height) { viewHeight_ = height; relayout(); }
    void setRotation(int degrees) { rotation_ = normalRotation(degrees); relayout(); }
    void setMode(PageMode mode) { mode_ = mode; relayout(); }
    // The screen's pixels per inch (96 at 100 %, 144 at 150 %): 100 % is the paper's size.
    void setDpi(int dpi) {
        pixelsPerInch_ = dpi > 0 ? static_cast<float>(dpi) : 96.0f;
        gap_ = scaleForDpi(kGap, dpi);
        relayout();
    }
    // Single page: the row of this page is the one laid out (others take no room).
    void setShownPage(int index);
    int rotation() const { return rotation_; }
    PageMode mode() const { return mode_; }
    // The rows: how many, the row of a page, and the first and last page of a row.
    int rowCount() const { return static_cast<int>(rowFirst_.size()); }
    int rowOf(int index) const;
    std::pair<int, int> rowPages(int row) const;
    // Single page: the row shown (-1 in the other modes).
    int shownRow() const { return mode_ == PageMode::Single ? shownRow_ : -1; }
    float zoom() const { return zoom_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    PageSize pageSize(int index) const {
        return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : PageSize{};
    }
    PageSize shownSize(int index) const { return turned(pageSize(index), rotation_); }

    // Zoom that makes the widest row fill the view's width / the tallest row fit whole.
    float fitWidthZoom(int viewWidth) const;
    float fitPageZoom(int viewWidth, int viewHeight) const;
    static float zoomedIn(float zoom);
    static float zoomedOut(float zoom);

    int totalWidth() const { return totalWidth_; }
    int totalHeight() const { return totalHeight_; }
    PixelRect pageRect(int index) const;  // in document pixels (before scrolling)
    // First and last index of the pages of the rows that meet the band [top, top + height);
    // (-1, -1) when there are none.
    std::pair<int, int> visiblePages(int top, int height) const;
    // The page shown at the given scroll position: the first of the row under the view's
    // upper third.
    int currentPage(int top, int height) const;
    int scrollTopOf(int index) const;

    float pixelsPerPoint() const { return zoom_ * pixelsPerInch_ / 72.0f; }

private:
    void relayout();
    bool twoUp() const { return mode_ == PageMode::Facing || mode_ == PageMode::Book; }
    // The widest page's pixels in each column, for the facing modes.
    int columnWidth() const { return columnWidth_; }

    std::vector<PageSize> pages_;
    std::vector<int> rowFirst_;  // the first page of each row
    std::vector<int> tops_;      // of each row; in single page, every row but the shown one is unplaced
    std::vector<int> heights_;   // of each row
    PageMode mode_ = PageMode::Continuous;
    float pixelsPerInch_ = 96.0f;
    int gap_ = kGap;
    int rotation_ = 0;
    int shownRow_ = 0;
    int columnWidth_ = 0;
    float zoom_ = 1.0f;
    int viewWidth_ = 0, viewHeight_ = 0;
    int totalWidth_ = 0;
    int totalHeight_ = 0;
};

// Watermark position inside the page area of the given size.
struct WatermarkBox {
    int left = 0, top = 0;
};
// randomX/randomY in [0, 1) choose the place for the random mode.
WatermarkBox placeWatermark(WatermarkPlace place, int left, int top, int horizontal, int vertical,
                            int areaWidth, int areaHeight, int markWidth, int markHeight,
                            double randomX, double randomY);

// Periodic show and hide: every `everySeconds` the watermark appears and stays for
// `hideAfterSeconds`. Not periodic, or a period or stay of 0 (a damaged line), means
// always shown.
bool watermarkVisibleAt(bool periodic, int everySeconds, int hideAfterSeconds, std::int64_t elapsedMs);

}  // namespace folio::viewer
