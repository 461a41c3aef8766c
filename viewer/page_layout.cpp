#include "viewer/page_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "format/viewer_settings.h"

namespace folio::viewer {

void PageLayout::setZoom(float zoom) {
    if (!(zoom == zoom)) zoom = 1.0f;  // NaN
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    relayout();
}

float PageLayout::fitWidthZoom(int viewWidth) const {
    float widest = 0;
    for (const auto& p : pages_) widest = std::max(widest, p.width);
    if (widest <= 0 || viewWidth <= 2 * kGap) return zoom_;
    return std::clamp((viewWidth - 2 * kGap) / (widest * 96.0f / 72.0f), kMinZoom, kMaxZoom);
}

float PageLayout::fitPageZoom(int viewWidth, int viewHeight) const {
    float widest = 0, tallest = 0;
    for (const auto& p : pages_) {
        widest = std::max(widest, p.width);
        tallest = std::max(tallest, p.height);
    }
    if (widest <= 0 || tallest <= 0 || viewWidth <= 2 * kGap || viewHeight <= 2 * kGap) return zoom_;
    float byWidth = (viewWidth - 2 * kGap) / (widest * 96.0f / 72.0f);
    float byHeight = (viewHeight - 2 * kGap) / (tallest * 96.0f / 72.0f);
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
}

float PageLayout::zoomedIn(float zoom) { return std::clamp(zoom * kZoomStep, kMinZoom, kMaxZoom); }
float PageLayout::zoomedOut(float zoom) { return std::clamp(zoom / kZoomStep, kMinZoom, kMaxZoom); }

namespace {

// A page's extent in pixels, between 1 and the largest extent a page is given. Computed in
// double: a page size from the document can be anything (huge, negative, not a number).
int pagePixels(float points, float pixelsPerPoint) {
    double pixels = static_cast<double>(points) * pixelsPerPoint;
    if (!(pixels >= 1)) return 1;
    if (pixels >= PageLayout::kMaxPageExtent) return PageLayout::kMaxPageExtent;
    return static_cast<int>(std::lround(pixels));
}

}  // namespace

void PageLayout::relayout() {
    tops_.resize(pages_.size());
    // Pages that would reach past kMaxExtent are stacked at its end: the ones before it keep
    // their places, and no sum of positions can overflow.
    std::int64_t y = kGap;
    int bottom = 0;
    int widest = 0;
    float ppp = pixelsPerPoint();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        tops_[i] = static_cast<int>(std::min<std::int64_t>(y, kMaxExtent));
        int height = pagePixels(pages_[i].height, ppp);
        y += static_cast<std::int64_t>(height) + kGap;
        bottom = std::max(bottom, tops_[i] + height);
        widest = std::max(widest, pagePixels(pages_[i].width, ppp));
    }
    totalHeight_ = pages_.empty() ? 0 : bottom + kGap;
    totalWidth_ = pages_.empty() ? 0 : std::max(widest + 2 * kGap, viewWidth_);
}

PixelRect PageLayout::pageRect(int index) const {
    PixelRect r;
    if (index < 0 || index >= pageCount()) return r;
    float ppp = pixelsPerPoint();
    int w = pagePixels(pages_[index].width, ppp);
    int h = pagePixels(pages_[index].height, ppp);
    r.left = std::max(kGap, (totalWidth_ - w) / 2);
    r.top = tops_[index];
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

std::pair<int, int> PageLayout::visiblePages(int top, int height) const {
    if (pages_.empty() || height <= 0) return {-1, -1};
    std::int64_t bottom = static_cast<std::int64_t>(top) + height;
    // first page whose bottom lies below the band's top
    auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
    int i = static_cast<int>(first - tops_.begin()) - 1;
    i = std::max(0, i);
    while (i < pageCount() && pageRect(i).bottom <= top) ++i;
    if (i >= pageCount() || pageRect(i).top >= bottom) return {-1, -1};
    int last = i;
    while (last + 1 < pageCount() && tops_[last + 1] < bottom) ++last;
    return {i, last};
}

int PageLayout::currentPage(int top, int height) const {
    if (pages_.empty()) return 0;
    std::int64_t probe = static_cast<std::int64_t>(top) + std::max(0, height) / 3;
    auto it = std::upper_bound(tops_.begin(), tops_.end(), probe);
    return std::max(0, static_cast<int>(it - tops_.begin()) - 1);
}

int PageLayout::scrollTopOf(int index) const {
    if (pages_.empty()) return 0;
    index = std::clamp(index, 0, pageCount() - 1);
    return tops_[index] - kGap;
}

WatermarkBox placeWatermark(WatermarkPlace place, int left, int top, int horizontal, int vertical,
                            int areaWidth, int areaHeight, int markWidth, int markHeight,
                            double randomX, double randomY) {
    std::int64_t freeW = std::clamp<std::int64_t>(static_cast<std::int64_t>(areaWidth) - markWidth, 0, INT_MAX);
    std::int64_t freeH = std::clamp<std::int64_t>(static_cast<std::int64_t>(areaHeight) - markHeight, 0, INT_MAX);
    switch (place) {
    case WatermarkPlace::Relative:
        return {static_cast<int>(freeW * std::clamp(horizontal, 0, 2) / 2),
                static_cast<int>(freeH * std::clamp(vertical, 0, 2) / 2)};
    case WatermarkPlace::Random:
        return {static_cast<int>(freeW * std::clamp(randomX, 0.0, 1.0)),
                static_cast<int>(freeH * std::clamp(randomY, 0.0, 1.0))};
    case WatermarkPlace::Custom:
    default:
        return {left, top};
    }
}

bool watermarkVisibleAt(bool periodic, int everySeconds, int hideAfterSeconds, std::int64_t elapsedMs) {
    if (!periodic || everySeconds <= 0 || hideAfterSeconds <= 0) return true;
    std::int64_t period = static_cast<std::int64_t>(everySeconds) * 1000;
    return elapsedMs % period < static_cast<std::int64_t>(hideAfterSeconds) * 1000;
}

}  // namespace folio::viewer
