#pragma once
// Where pages stand in the continuous view: pages stacked top to bottom, centred, with a
// gap between them, all in device pixels at the current zoom. Zoom 1 shows a page at
// 96 pixels per inch (a point is 96/72 pixels).
#include <cstdint>
#include <utility>
#include <vector>

#include "format/viewer_settings.h"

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

class PageLayout {
public:
    static constexpr int kGap = 8;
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
    float zoom() const { return zoom_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    PageSize pageSize(int index) const {
        return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : PageSize{};
    }

    // Zoom that makes the widest page fill the view's width / the tallest page fit whole.
    float fitWidthZoom(int viewWidth) const;
    float fitPageZoom(int viewWidth, int viewHeight) const;
    static float zoomedIn(float zoom);
    static float zoomedOut(float zoom);

    int totalWidth() const { return totalWidth_; }
    int totalHeight() const { return totalHeight_; }
    PixelRect pageRect(int index) const;  // in document pixels (before scrolling)
    // First and last index of the pages that meet the band [top, top + height); (-1, -1)
    // when there are none.
    std::pair<int, int> visiblePages(int top, int height) const;
    // The page shown at the given scroll position: the one under the view's upper third.
    int currentPage(int top, int height) const;
    int scrollTopOf(int index) const;

    float pixelsPerPoint() const { return zoom_ * 96.0f / 72.0f; }

private:
    void relayout();

    std::vector<PageSize> pages_;
    std::vector<int> tops_;
    float zoom_ = 1.0f;
    int viewWidth_ = 0;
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
